/*
 * Lets a failed gtest check print a TBufferCoord as (Char,Line).
 */
#pragma once

#include "sql/editor/EditorControl.h"

#include <ostream>

inline void PrintTo(const TBufferCoord &c, std::ostream *os)
{
    *os << "(" << c.Char << "," << c.Line << ")";
}
