// What one drawing object holds at one moment, kept by an undo step to put the object back: its
// stored fields (as its own Serialize writes them), what the file does not keep (an arc's name,
// the identifiers that a loose arc end or an ownerless label remembers), and its links (an arc's
// two members, a label's owner). Restoring writes these into the same object,
// so that selections and other objects keep pointing at it.
#pragma once

#include <QByteArray>
#include <QString>

class CKDrawObject;
class CKLabelMember;
class CKNetMember;

class CKObjectState {
public:
    static CKObjectState Capture(CKDrawObject* object);

    // Writes the state into the object. The token game's fields (tokens, counters, remaining
    // delays) are written only when they differ from `other`, the state on the far side of the
    // same step: a step that did not change them leaves the current marking alone.
    void Apply(CKDrawObject* object, const CKObjectState* other) const;

    bool operator==(const CKObjectState& other) const = default;

    qsizetype MemoryUse() const { return m_bytes.size() + m_arcName.size() * 2; }

private:
    QByteArray m_bytes;
    QString m_arcName;
    CKNetMember* m_source = nullptr;
    CKNetMember* m_target = nullptr;
    int m_sourceId = 0;
    int m_targetId = 0;
    int m_ownerId = 0;
    CKLabelMember* m_owner = nullptr;
    int m_tokens = 0;
    int m_counter = 0;
    int m_remaining = 0;
};
