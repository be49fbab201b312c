#include "editor/LayerStack.h"

bool LayerStack::Layer::open() const
{
    if (isOpen != nullptr)
        return isOpen();

    return component != nullptr && component->isVisible();
}

void LayerStack::add (juce::Component* component, Escape escape, std::function<void()> close, std::function<bool()> isOpen)
{
    layers.push_back ({ component, escape, std::move (close), std::move (isOpen) });
}

void LayerStack::restack()
{
    // Each brought to the front in turn ends up above those before it, and all above the screens.
    for (const auto& layer : layers)
        if (layer.component != nullptr)
            layer.component->toFront (false);
}

bool LayerStack::closeTopmost()
{
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    {
        if (it->escape == Escape::passes || ! it->open())
            continue;

        if (it->escape == Escape::stops || it->close == nullptr)
            return false;

        it->close();
        return true;
    }

    return false;
}
