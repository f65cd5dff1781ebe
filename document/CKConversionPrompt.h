// Asks whether an old-format document may be converted by saving it.
//
// The GUI installs an implementation that shows the question with OK and Cancel. Without one (the
// command-line tool, tests) a save of an old-format document goes ahead: a headless caller has
// already decided by asking for the save.
#pragma once

#include <QString>

class CKConversionPrompt {
public:
    virtual ~CKConversionPrompt() = default;
    // True for OK, false for Cancel.
    virtual bool ConfirmConversion(const QString& message) = 0;

    static CKConversionPrompt* Instance();
    static void SetInstance(CKConversionPrompt* prompt);
};
