// Whether a transition can fire in the current marking of the net objects, and if not, why: the
// token game's own arc rule asked arc by arc, for the marks on the sheet, a click that fires a
// transition and the hint that explains a transition that cannot.
//
// It reads the places' token counts as the interface thread sees them (published after every
// interactive step), never the worker's snapshot.
#pragma once

#include <QString>
#include <QStringList>

class CKTransition;

namespace CKFireCheck {

// True when no arc of the transition blocks it (a running timer does not count: the arcs allow
// the transition, and it fires when its time is up).
bool ArcsAllow(const CKTransition& transition);

// One line per blocking arc, naming the place and the reason, e.g.
// "P1 holds 0 tokens, the arc needs 2"; empty when nothing blocks.
QStringList BlockingReasons(const CKTransition& transition);

} // namespace CKFireCheck
