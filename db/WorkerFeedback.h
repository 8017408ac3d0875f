#pragma once

#include <QtGlobal>

// Outcome or message kind of a worker's report. The query workers report
// fbComplete (the item ran to its end), fbCanceled (stopped by its cancel
// event or a cancellation of the queue, or stopped before it began) and
// fbError (a failure ended it). The import/export engine's feedback uses the
// same kinds. The order is fixed.
enum TFeedbackType : quint8 { fbInfo, fbProgress, fbWarning, fbError, fbComplete, fbCanceled, fbData };
