#include "service/TokenStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qx
{

// A keyring that is locked may ask the user to unlock it; a bus or daemon that never answers
// must still give the caller (the message thread) back within this time.
static constexpr int secretServiceTimeoutMs = 5000;

static const SecretSchema* tokenSchema()
{
    static const SecretSchema schema = []
    {
        SecretSchema s {};
        s.name = "com.orvanel.quorvex.Token";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = { "target", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return s;
    }();

    return &schema;
}

/** Cancels one Secret Service call that has not finished in time; libsecret's own waits (the bus
    handshake, the daemon's answer, an unlock prompt) all end when their cancellable fires. */
class SecretServiceDeadline
{
public:
    explicit SecretServiceDeadline (int timeoutMs)
        : watchdog ([this, timeoutMs]
                    {
                        std::unique_lock<std::mutex> held (lock);

                        if (! finished.wait_for (held, std::chrono::milliseconds (timeoutMs), [this] { return done; }))
                            g_cancellable_cancel (cancellable);
                    })
    {
    }

    ~SecretServiceDeadline()
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            done = true;
        }

        finished.notify_one();
        watchdog.join();
        g_object_unref (cancellable);
    }

    GCancellable* get() const noexcept { return cancellable; }

private:
    GCancellable* const cancellable = g_cancellable_new();
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog;

    JUCE_DECLARE_NON_COPYABLE (SecretServiceDeadline)
};

// Errors are dropped on purpose: their text may quote what was being stored.
static void dropError (GError* error)
{
    if (error != nullptr)
        g_error_free (error);
}

bool saveToken (const juce::String& prefix, const juce::String& token)
{
    const auto target = tokenTargetName (prefix);
    const auto utf8 = token.toRawUTF8();
    auto* value = secret_value_new (utf8, (gssize) token.getNumBytesAsUTF8(), "text/plain");

    const SecretServiceDeadline deadline (secretServiceTimeoutMs);
    GError* error = nullptr;
    const auto stored = secret_password_store_binary_sync (tokenSchema(),
                                                           SECRET_COLLECTION_DEFAULT,
                                                           target.toRawUTF8(),
                                                           value,
                                                           deadline.get(),
                                                           &error,
                                                           "target",
                                                           target.toRawUTF8(),
                                                           nullptr);
    secret_value_unref (value);
    dropError (error);
    return stored != FALSE;
}

juce::String loadToken (const juce::String& prefix)
{
    const auto target = tokenTargetName (prefix);

    const SecretServiceDeadline deadline (secretServiceTimeoutMs);
    GError* error = nullptr;
    auto* value = secret_password_lookup_binary_sync (tokenSchema(), deadline.get(), &error, "target", target.toRawUTF8(), nullptr);
    dropError (error);

    if (value == nullptr)
        return {};

    gsize size = 0;
    const auto* bytes = secret_value_get (value, &size);
    const auto token = tokenFromStoredBytes (bytes, (size_t) size);
    secret_value_unref (value);
    return token;
}

void deleteToken (const juce::String& prefix)
{
    const auto target = tokenTargetName (prefix);

    const SecretServiceDeadline deadline (secretServiceTimeoutMs);
    GError* error = nullptr;
    secret_password_clear_sync (tokenSchema(), deadline.get(), &error, "target", target.toRawUTF8(), nullptr);
    dropError (error);
}

} // namespace qx
