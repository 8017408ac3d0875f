#pragma once

#include <QtGlobal>

// Outcome or message kind of a worker's report. The query workers report
// fbComplete (the item ran to its end), fbCanceled (stopped by its cancel
// event or a cancellation of the queue, or stopped before it began) and
// fbError (a failure ended it). The import/export engine's feedback uses the
// same kinds. The order is fixed.
enum TFeedbackType : quint8 { fbInfo, fbProgress, fbWarning, fbError, fbComplete, fbCanceled, fbData };

#include <QString>

class QObject;

// One progress or outcome message of a worker: the kind, its text (may be
// empty), a number that goes with it (the percentage of fbProgress, else 0)
// and an optional object that the feedback does not own. A plain value;
// whoever receives one owns it from then on and the sender never touches it
// again.
class TFeedback
{
public:
    TFeedback(TFeedbackType FbType, const QString &FbString, quint32 FbTag = 0, QObject *FbObj = nullptr)
        : FeedbackType(FbType)
        , FeedbackString(FbString)
        , FeedbackTag(FbTag)
        , FeedbackObj(FbObj)
    {
    }

    TFeedbackType FeedbackType;
    QString FeedbackString;
    quint32 FeedbackTag;
    QObject *FeedbackObj;
};
