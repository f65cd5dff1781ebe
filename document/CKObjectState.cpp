/*
 * Turns a drawing object into a byte snapshot through its own Serialize and later feeds the bytes
 * back through the same function. Links are kept beside the bytes as plain pointers, so the
 * members and owners they name must still exist when a state is applied. Apply overwrites the
 * object in place, in a fixed order: links, stored fields, link identifiers, then any token game
 * values to be kept.
 */
#include "document/CKObjectState.h"

#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/CArchive.h"

CKObjectState CKObjectState::Capture(CKDrawObject* object)
{
    CKObjectState state;
    CArchive ar(CArchive::store);
    object->Serialize(ar);
    state.m_bytes = ar.Data();
    // Fields of the other kinds keep their defaults, so comparing two states of one object is
    // decided only by what its kind fills in.
    if (auto* arc = dynamic_cast<CKConnector*>(object)) {
        state.m_arcName = arc->m_name;
        state.m_source = arc->m_source;
        state.m_target = arc->m_target;
        state.m_sourceId = arc->m_sourceId;
        state.m_targetId = arc->m_targetId;
    } else if (auto* label = dynamic_cast<CKLabel*>(object)) {
        state.m_owner = label->m_owner;
        state.m_ownerId = label->m_ownerId;
    } else if (auto* place = dynamic_cast<CKPosition*>(object)) {
        state.m_tokens = place->m_tokens;
        state.m_counter = place->m_counter;
    } else if (auto* transition = dynamic_cast<CKTransition*>(object)) {
        state.m_remaining = transition->m_remaining;
        state.m_counter = transition->m_counter;
    }
    return state;
}

void CKObjectState::Apply(CKDrawObject* object, const CKObjectState* other) const
{
    // The links first, then the stored fields; the identifiers of the links last, since a loose
    // end or an ownerless label is stored without the identifier it may keep.
    auto* arc = dynamic_cast<CKConnector*>(object);
    auto* label = dynamic_cast<CKLabel*>(object);
    if (arc) {
        arc->SetSource(m_source, false);
        arc->SetTarget(m_target, false);
        arc->m_name = m_arcName;
    } else if (label) {
        if (label->m_owner != m_owner) {
            label->SetOwner(nullptr);
            label->SetOwner(m_owner);
        }
    }

    auto* place = dynamic_cast<CKPosition*>(object);
    auto* transition = dynamic_cast<CKTransition*>(object);
    // With 2 tokens on both sides of a step and 5 in the place now, undo keeps the 5. Without a
    // far side, as when redo brings back an added object, the stored marking is written.
    const bool keepGame = other && other->m_tokens == m_tokens && other->m_counter == m_counter
                          && other->m_remaining == m_remaining;
    // Read before Serialize below overwrites them.
    const int tokens = place ? int(place->m_tokens) : 0;
    const int counter = place ? int(place->m_counter) : transition ? int(transition->m_counter) : 0;
    const int remaining = transition ? int(transition->m_remaining) : 0;

    // The bytes were written by this very object, so they are read in the current layout.
    CArchive ar(CArchive::load, m_bytes);
    ar.SetObjectSchema(object->GetRuntimeClass()->m_schema);
    object->Serialize(ar);
    if (arc) {
        arc->m_sourceId = m_sourceId;
        arc->m_targetId = m_targetId;
    } else if (label) {
        label->m_ownerId = m_ownerId;
    }

    if (keepGame && place) {
        place->m_tokens = tokens;
        place->m_counter = counter;
    } else if (keepGame && transition) {
        transition->m_remaining = remaining;
        transition->m_counter = counter;
    }
}
