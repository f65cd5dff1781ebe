// The net as the JSON text "tessellor-cli dump" prints.
#pragma once

#include <QByteArray>

class CTessellorDoc;

class CKNetJson {
public:
    // The whole text in UTF-8, ending with a line feed; one pass over the objects.
    static QByteArray Dump(const CTessellorDoc& document);
};
