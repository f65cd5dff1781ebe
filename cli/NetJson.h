// The net as the JSON text "dump" prints.
#pragma once

#include <QByteArray>

class CTessellorDoc;

// The whole text in UTF-8, ending with a line feed; one pass over the objects.
QByteArray NetJson(const CTessellorDoc& document);
