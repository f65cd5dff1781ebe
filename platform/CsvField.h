// One field of a comma-separated values file: written as it is, or quoted (with its quotes
// doubled) when it holds a separator, a quote or a line break. Every CSV the program writes
// (the steps of the token game, the statistics' runs and charts) quotes its fields this way.
#pragma once

#include <QString>

inline QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
