// What an update rule says about a command's control: enabled, checked, radio-marked.
#pragma once

struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool radio = false;
    bool indeterminate = false; // the third check state: the selected objects disagree

    friend bool operator==(const CommandState&, const CommandState&) = default;
};
