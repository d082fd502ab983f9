// What the worker reaches of the main dialog: the shared records, the
// dialog's window timers, the window the core's settings show or hide, and
// the dialog's project settings. The dialog implements it; the driver core
// holds it by pointer and never owns it.
#pragma once

#include "platform/win32/Types.h"

class CHelmLinkShared;
class CProjectSettings;
class IDriverWindow;

// The window-timer ids the worker posts to the dialog.
enum eHelmLinkTimer : UINT {
    TIMER_FIRST_SETTINGS = 0, // the first settings were taken
    TIMER_CYCLE_DONE = 1,     // an output cycle ended
    TIMER_SURVEY_AREAS = 2,   // the survey-area lines on offer changed
    TIMER_TURNING_TRACK = 3,  // the turning track was rebuilt or collecting stopped
    TIMER_EXIT = 4,           // the core's exit command arrived
};

// The four mission-action buttons the worker enables and disables.
enum eActionButton : int {
    ACTION_BUTTON_REMOVE = 0,
    ACTION_BUTTON_CALCULATE = 1,
    ACTION_BUTTON_ABORT = 2,
    ACTION_BUTTON_RESUME = 3,
};

class IHelmLinkView
{
  public:
    virtual ~IHelmLinkView() = default;

    virtual CHelmLinkShared& Shared() = 0;
    // Posts WM_TIMER with the id to the dialog's window and returns at once;
    // dropped when the window is gone.
    virtual void PostTimer(UINT id) = 0;
    // Null when there is no window to show or hide.
    virtual IDriverWindow* DriverWindow() = 0;
    virtual CProjectSettings& ProjectSettings() = 0;
    // The caption's section (" - Section n / m" when both are 1 or more) and
    // the action buttons: carried out by the window's own thread while the
    // worker waits; nothing once the window is gone.
    virtual void SetCaptionSection(int section, int count) = 0;
    virtual void EnableActionButton(eActionButton button, bool enable) = 0;
    // Whether the dialog has answered the first settings (timer 0) with its
    // own: until then the worker reads no result, so that its first cycle
    // runs with the stored settings. A view without settings of its own has
    // nothing to wait for.
    virtual bool SettingsApplied() { return true; }
};
