/*
 * Defines the special members where TLogFile is complete, as the unique_ptr needs.
 */
#include "querytab/run/RunState.h"

#include "core/log/LogFile.h"

TTabRunState::TTabRunState() = default;
TTabRunState::~TTabRunState() = default;
