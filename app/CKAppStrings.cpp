/*
 * Maps the string ids of AppId to fixed texts compiled into the program, and registers the shell's
 * picture resources with Qt.
 */
#include "app/CKAppStrings.h"

#include "app/AppIds.h"

QString CKAppStrings::Get(int id)
{
    switch (id) {
    case AppId::IDS_AUTHOR:
        return QStringLiteral("Written by the Tessellor developers");
    case AppId::IDS_PROJECT_ADDRESS:
        return QStringLiteral("tessellor.example.org");
    case AppId::IDS_MAIL_ADDRESS:
        return QStringLiteral("info@tessellor.example.org");
    case AppId::IDS_COMPANY:
        return QStringLiteral("tessellor.example.org");
    case AppId::IDS_LICENSE_NAME:
        return QStringLiteral("Free software under the GNU General Public License, version 3 or later.");
    case AppId::IDS_SOFTWARE:
        return QStringLiteral("Tessellor 0.9 BETA");
    case AppId::IDS_LICENSE_ADDRESS:
        return QStringLiteral("www.gnu.org/licenses/gpl-3.0.html");
    case AppId::IDS_APP_TITLE:
        return QStringLiteral("Tessellor");
    case AppId::IDS_IDLE_MESSAGE:
        // There is no help to point at; the idle text just says the program waits for input.
        return QStringLiteral("Ready");
    // An unknown id gives a null QString, for which isEmpty() is true, so callers can test for it.
    default:
        return QString();
    }
}

void CKAppStrings::InitResources()
{
    // The linker can drop a static library's resource initialiser when nothing refers to it; these
    // macros make that reference, and must run before the pictures are used.
    Q_INIT_RESOURCE(app);
    Q_INIT_RESOURCE(ribbon);
}
