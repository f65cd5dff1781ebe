/*
 * Keeps paths in one normal form, so that Add and Remove find an entry by plain text comparison.
 */
#include "app/CKRecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString Section = QStringLiteral("Recent File List");

QString Normalised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
} // namespace

void CKRecentFileList::Add(const QString& path)
{
    const QString file = Normalised(path);
    // With size 3 and the list A, B, C, adding B gives B, A, C; adding D then gives D, B, A and C
    // drops out.
    m_files.removeAll(file);
    m_files.prepend(file);
    while (m_files.size() > m_size)
        m_files.removeLast();
}

void CKRecentFileList::Remove(const QString& path)
{
    m_files.removeAll(Normalised(path));
}

void CKRecentFileList::Load(QSettings& settings)
{
    m_files.clear();
    settings.beginGroup(Section);
    for (int i = 1; i <= m_size; ++i) {
        const QVariant value = settings.value(QStringLiteral("File%1").arg(i));
        if (value.typeId() != QMetaType::QString)
            continue;
        const QString file = value.toString();
        if (!file.isEmpty() && !m_files.contains(file))
            m_files.push_back(file);
    }
    settings.endGroup();
}

void CKRecentFileList::Save(QSettings& settings) const
{
    // The section is cleared first: a list that shrank from five files to three would otherwise
    // leave File4 and File5 behind.
    settings.remove(Section);
    settings.beginGroup(Section);
    for (int i = 0; i < m_files.size(); ++i)
        settings.setValue(QStringLiteral("File%1").arg(i + 1), m_files[i]);
    settings.endGroup();
}
