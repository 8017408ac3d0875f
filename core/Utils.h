#pragma once

// The general utilities in one include: text tests and quoting, splitting and
// joining, conversions and elapsed times, whole-file text, registry values,
// and the quoted-run and comment primitives. Include the single headers where only one is needed.

#include "core/ConvertUtils.h"
#include "core/FileUtils.h"
#include "core/QuotedRuns.h"
#include "core/RegistryUtils.h"
#include "core/SplitUtils.h"
#include "core/TextUtils.h"
