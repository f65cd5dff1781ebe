// The values a document keeps beside its objects: the sheet, the grid, the labels and the paper
// colour the user sets on the ribbon, and the counters that hand out identifiers and default
// names. Together they are the settings block of the document file, the "settings" of the JSON
// dump and the document element of PNML's tool-specific data; a step of the history restores
// them, and clearing a document puts back the values given here.
//
// Adding a setting: add the field with its default here and to Fields(); the dump, PNML, the
// history and clearing follow the list. The file's settings block has a fixed byte layout and
// names each field itself (CTessellorDoc::StoreSettings and LoadSettings).
#pragma once

#include "platform/FieldList.h"

#include <cstdint>

struct CKDocumentSettings {
    int sheetWidth = 1000; // logical units
    int sheetHeight = 1500;
    int gridSpacing = 10;
    bool showGrid = true;
    bool alignToGrid = true;
    bool showLabels = true;
    uint32_t paperColor = 0xFFFFFFFFu; // ARGB
    // The last identifier given to an object and the last numbers of the default names
    // "P%d", "T%d" and "A%d".
    int nextId = 0;
    int placeCounter = 0;
    int transitionCounter = 0;
    int arcCounter = 0;

    // The ranges the ribbon's edits are held to.
    static constexpr int MinGridSpacing = 5;
    static constexpr int MaxGridSpacing = 50;
    static constexpr int MinSheetSize = 500;
    static constexpr int MaxSheetSize = 5000;

    bool operator==(const CKDocumentSettings&) const = default;

    using Self = CKDocumentSettings;
    static constexpr auto Fields()
    {
        return std::make_tuple(NamedField<Self, int>{"sheetWidth", &Self::sheetWidth},
                               NamedField<Self, int>{"sheetHeight", &Self::sheetHeight},
                               NamedField<Self, int>{"gridSpacing", &Self::gridSpacing},
                               NamedField<Self, bool>{"showGrid", &Self::showGrid},
                               NamedField<Self, bool>{"alignToGrid", &Self::alignToGrid},
                               NamedField<Self, bool>{"showLabels", &Self::showLabels},
                               NamedField<Self, uint32_t>{"paperColor", &Self::paperColor},
                               // Objects take new identifiers when a net comes from another file.
                               NamedField<Self, int>{"nextId", &Self::nextId, false},
                               NamedField<Self, int>{"placeCounter", &Self::placeCounter},
                               NamedField<Self, int>{"transitionCounter", &Self::transitionCounter},
                               NamedField<Self, int>{"arcCounter", &Self::arcCounter});
    }
};
