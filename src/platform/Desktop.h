#pragma once

class DetachedLauncher;
class Dialogs;
class Opener;

// What reaches beyond the program's own windows: modal boxes and dialogs,
// the desktop's opener, programs started on their own. main hands in the
// real ones, tests their scripted and recording ones.
struct Desktop {
    Dialogs& dialogs;
    Opener& opener;
    DetachedLauncher& launcher;
};
