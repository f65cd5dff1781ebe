// A document's tab in the output pane. The GUI implements it; headless runs have none.
#pragma once

#include <QString>

class CKOutputTab {
public:
    virtual ~CKOutputTab() = default;
    // Replaces the whole text and scrolls its last line into view.
    virtual void ShowText(const QString& text) = 0;
    // Makes this tab the active tab of the pane.
    virtual void Activate() = 0;
    // Relabels the tab (the document's title changed).
    virtual void SetLabel(const QString& label) = 0;
};
