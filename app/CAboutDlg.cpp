/*
 * Builds the About box as a fixed grid, with the picture on the left and texts and link buttons in
 * six rows on the right. Captions come from the application's string table, and each widget is
 * named after its control id. AddLink stores the complete address on the button as a property,
 * which GetLinkUrl later finds again through that name.
 */
#include "app/CAboutDlg.h"

#include "app/AppIds.h"
#include "app/CKAppStrings.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Shared by AddLink, which writes the property, and GetLinkUrl, which reads it; it must be the
// same on both sides.
const char* const LinkUrlProperty = "linkUrl";
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    CKAppStrings::InitResources();
    setObjectName(QString::number(AppId::IDD_ABOUTBOX));
    setWindowTitle(tr("About Tessellor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setColumnMinimumWidth(1, 340);
    auto* picture = new QLabel(this);
    picture->setObjectName(QString::number(AppId::IDB_ABOUT));
    picture->setPixmap(QIcon(QStringLiteral(":/app/214.svg")).pixmap(QSize(48, 48)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setAccessibleName(tr("Tessellor"));
    // Spans the six rows that the texts and links fill, so a further row needs a larger span.
    grid->addWidget(picture, 0, 0, 6, 1);

    // Returns the label so that the caller can style it further, as is done for the software line.
    const auto addText = [this, grid](int controlId, int stringId, int row) {
        auto* label = new QLabel(CKAppStrings::Get(stringId), this);
        label->setObjectName(QString::number(controlId));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, row, 1);
        return label;
    };
    addText(AppId::IDC_AUTHOR, AppId::IDS_AUTHOR, 0);
    QLabel* software = addText(AppId::IDC_SOFTWARE, AppId::IDS_SOFTWARE, 1);
    QFont bold = software->font();
    bold.setBold(true);
    software->setFont(bold);
    // Aligned left so that the button keeps its natural width; otherwise it would fill the cell
    // and react to clicks far from its text.
    grid->addWidget(AddLink(AppId::IDC_MAIL_LINK, QStringLiteral("mailto:"), AppId::IDS_MAIL_ADDRESS), 2, 1, Qt::AlignLeft);
    grid->addWidget(AddLink(AppId::IDC_PROJECT_LINK, QStringLiteral("http://"), AppId::IDS_PROJECT_ADDRESS), 3, 1, Qt::AlignLeft);
    addText(AppId::IDC_LICENSE, AppId::IDS_LICENSE_NAME, 4);
    grid->addWidget(AddLink(AppId::IDC_LICENSE_LINK, QStringLiteral("http://"), AppId::IDS_LICENSE_ADDRESS), 5, 1, Qt::AlignLeft);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Ties the dialog to its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The prefix is left out of the caption but is part of the stored address, the tool tip and the
// address opened. The button belongs to the dialog; the caller only places it in the grid.
QPushButton* CAboutDlg::AddLink(int controlId, const QString& prefix, int stringId)
{
    const QString address = CKAppStrings::Get(stringId);
    auto* button = new QPushButton(address, this);
    button->setObjectName(QString::number(controlId));
    button->setProperty(LinkUrlProperty, prefix + address);
    button->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter on a focused link
    // would then open it instead of pressing OK.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(prefix + address);
    button->setAccessibleDescription(tr("Opens %1").arg(prefix + address));
    // Looks like a link, but stays a button: it takes the focus and answers Space.
    QFont font = button->font();
    font.setUnderline(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 2px 0px; text-align: left; }"
                                         "QPushButton:focus { outline: 1px dotted; }"));
    connect(button, &QPushButton::clicked, this, [prefix, address] { QDesktopServices::openUrl(QUrl(prefix + address)); });
    return button;
}

// Searches for push buttons only, so the id of a text label gives an empty string even though a
// widget of that name exists.
QString CAboutDlg::GetLinkUrl(int controlId) const
{
    if (auto* button = findChild<QPushButton*>(QString::number(controlId)))
        return button->property(LinkUrlProperty).toString();
    return QString();
}
