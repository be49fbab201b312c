#pragma once

#include "core/CaptureEngine.h"
#include "core/ConversionOptions.h"
#include "service/TranscriptionSession.h"
#include "ui/options/ScreenModes.h"

/** What the window's screens are made of, as a function of the facts alone: which children
    show, the wizard's step, the footer's mode and Back. The window gathers the facts, asks for
    the plan after every change of any of them, and only applies it, so no screen keeps a stale
    footer or step. */
struct ScreenFacts
{
    bool signedIn = false;
    qx::TranscriptionSession::State session = qx::TranscriptionSession::idle;
    bool hasInput = false;
    qx::InputMode inputMode = qx::drop;
    qx::CaptureEngine::State capture = qx::CaptureEngine::idle;
    bool band = false;          // the options' instrument is the full band, which has no mode step
    bool modeStepChosen = false; // the user pressed Continue on the instrument step
};

struct ScreenPlan
{
    ConfigStep step = ConfigStep::none;
    ConfigStep panelStep = ConfigStep::instrument; // the panel keeps a step to show even when hidden
    FooterMode footer = FooterMode::idle;
    bool back = false;

    bool inputPending = false, inputPhase = false, resultShown = false;

    bool configPanel = false, stepper = false, loadedCard = false, loadedCardCompact = false;
    bool inputModeRow = false, dropZone = false, youtubeInput = false, captureCard = false;
    bool progressScreen = false, errorScreen = false, footerBar = false;

    bool operator== (const ScreenPlan&) const;
};

ScreenPlan planScreens (const ScreenFacts& facts);

/** Uploading, processing or downloading: a job owns the window. */
bool isBusySessionState (int state);
