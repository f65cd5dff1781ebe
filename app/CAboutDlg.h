// The About box: the program's picture, the author and software lines, links to the maker's
// e-mail address, the project's web page and the licence, and the licence line. Each link is a
// button captioned with its address; a click opens it with the desktop's mail program or browser.
#pragma once

#include <QDialog>

class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The address a link button opens (scheme included), by control id; empty for other ids.
    QString GetLinkUrl(int controlId) const;

private:
    QPushButton* AddLink(int controlId, const QString& prefix, int stringId);
};
