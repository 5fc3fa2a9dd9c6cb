#pragma once

class AppSettings;
class Clipboard;
class Clock;
class DefaultsStore;
class DesktopOpener;
class LiveActivityCenter;
class LoginSession;
class SoundPlayer;
class UserNotifier;
class WrappedHistory;

// The services the app's root builds once, before any area, and hands every area's setup. The
// root chose each back-end (the desktop's, or the demo's that changes nothing outside the app);
// an area never makes one of its own.
struct AppContext
{
    Clock &clock;
    AppSettings &settings;
    DefaultsStore &defaults;
    LiveActivityCenter &activities;
    WrappedHistory &history;
    DesktopOpener &opener;
    Clipboard &clipboard;
    // The one notification client and the one sound player of the app.
    UserNotifier &notifier;
    SoundPlayer &sound;
    LoginSession &session;
};
