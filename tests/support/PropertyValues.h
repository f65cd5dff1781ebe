// Property records as the tests hand them to SetProperties: one typed value under an identifier,
// with no mixed mark.
#pragma once

#include "model/CKPropertyValue.h"

#include <QString>

#include <cstdint>

inline CKPropertyValue IntValue(int id, int value)
{
    CKPropertyValue v(id);
    v.SetIntUnchecked(value);
    return v;
}

inline CKPropertyValue ColorValue(int id, uint32_t argb)
{
    CKPropertyValue v(id);
    v.SetColor(argb);
    return v;
}

inline CKPropertyValue BoolValue(int id, bool value)
{
    CKPropertyValue v(id);
    v.SetBool(value);
    return v;
}

inline CKPropertyValue FloatValue(int id, float value)
{
    CKPropertyValue v(id);
    v.SetFloat(value);
    return v;
}

inline CKPropertyValue TextValue(int id, const QString& text)
{
    CKPropertyValue v(id);
    v.SetText(text);
    return v;
}
