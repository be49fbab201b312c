#pragma once

/** The step of the input wizard that the editor shows: none before an input is loaded, then the
    instrument, then the mode. The editor sets it; the stepper and the configuration panel draw it. */
enum class ConfigStep : int
{
    none = 0,
    instrument = 1,
    mode = 2
};

/** Where the user stands in the flow, which decides the footer's buttons. Set only by the editor. */
enum class FooterMode : int
{
    idle = 0,
    captureArmed = 1,
    capturing = 2,
    readyToTranscribe = 3,
    busy = 5,
    done = 6,
    failed = 10,
    instrumentStep = 11
};
