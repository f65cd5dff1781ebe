// Checks that a net can be played before anything runs on it. The token game calls it when it is
// switched on, and so can every other module that fires transitions (a state-space analysis),
// so that they refuse the same nets with the same message.
#pragma once

#include <QString>

#include <list>

class CKDrawObject;

namespace CKNetCheck {

// The error line ("\r\n"-terminated) naming the first arc, in list order, whose weight the
// firing rule does not allow; empty when every arc may take part. Arcs with a missing end never
// take part in a step and are not checked.
QString ArcWeightError(const std::list<CKDrawObject*>& objects);

} // namespace CKNetCheck
