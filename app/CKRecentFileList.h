// The most recently opened or saved files, newest first, kept between sessions in the settings
// section "Recent File List" as File1, File2, ...
#pragma once

#include <QStringList>

class QSettings;

class CKRecentFileList {
public:
    explicit CKRecentFileList(int size) : m_size(size) {}

    const QStringList& GetFiles() const { return m_files; }
    int GetSize() const { return m_size; }
    // Puts the file first (once), dropping the oldest beyond the list's size.
    void Add(const QString& path);
    void Remove(const QString& path);

    // Reads the list; entries that are empty, repeated or not text are left out.
    void Load(QSettings& settings);
    void Save(QSettings& settings) const;

private:
    int m_size;
    QStringList m_files;
};
