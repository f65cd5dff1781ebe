// A contest instance from the shared folder beside the source tree, unpacked into a temporary
// folder, with the place and transition ids of its net as a name table (the contest's property
// files name places and transitions by id).
//
// The folder is TESSELLOR_MCC_DIR when set, else ../shared/mcc beside the source tree; tests skip
// when an instance is not there.
#pragma once

#include "analysis/formula/CKFormulaNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <memory>

class FormulaContestInstance {
public:
    explicit FormulaContestInstance(const QString& name) : m_name(name)
    {
        const QString archive = Folder() + QStringLiteral("/inputs/") + name + QStringLiteral(".tgz");
        if (!QFileInfo::exists(archive) || !m_dir.isValid())
            return;
        QProcess tar;
        tar.start(QStringLiteral("tar"),
                  {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), m_dir.path()});
        m_unpacked =
            tar.waitForFinished(60000) && tar.exitCode() == 0 && QFileInfo::exists(File("model.pnml"));
    }

    static QString Folder()
    {
        const QString folder = qEnvironmentVariable("TESSELLOR_MCC_DIR");
        if (!folder.isEmpty())
            return folder;
        return QDir::cleanPath(QStringLiteral(TESSELLOR_TEST_DATA "/../../../shared/mcc"));
    }

    bool Unpacked() const { return m_unpacked; }
    QString File(const QString& file) const
    {
        return m_dir.path() + QLatin1Char('/') + m_name + QLatin1Char('/') + file;
    }

    // The ids of the net's places and transitions, in file order.
    CKFormulaNames Names() const
    {
        QFile file(File(QStringLiteral("model.pnml")));
        QStringList places;
        QStringList transitions;
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("place"))
                places << xml.attributes().value(QLatin1String("id")).toString();
            else if (xml.name() == QLatin1String("transition"))
                transitions << xml.attributes().value(QLatin1String("id")).toString();
        }
        return CKFormulaNames(places, transitions);
    }

private:
    QString m_name;
    QTemporaryDir m_dir;
    bool m_unpacked = false;
};
