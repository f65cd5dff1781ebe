// Whether the application has a main window.
//
// Several behaviours only happen "when the application has a main window": values are read from
// and pushed to the ribbon, the simulation notifies the interface. (Text is measured in every
// program with fonts, so that a net's label sizes do not depend on which program made it.) The
// GUI sets this when its main frame exists; headless runs (the command-line tool, most tests)
// leave it false. Tests that need the windowed behaviour set it themselves.
#pragma once

class MainWindowState {
public:
    static bool Exists();
    static void SetExists(bool exists);
};
