#pragma once

#include "core/options/BaseOptionHandler.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// The stored defaults of export requests: the options of section "Export
// Options" of the program's settings key (ExportOptionDefaults lists them).
// SetupOptions registers them, each loaded and stored, and loads them.
// UI thread only.
class TExportOptionHandler : public TBaseOptionHandler
{
public:
    using TBaseOptionHandler::TBaseOptionHandler;

    void SetupOptions() override;
};

// The export options as (key, default) pairs, in the order they are
// registered. Booleans are "1"/"0"; the record delimiter holds the CR LF
// characters themselves.
const QList<QPair<QString, QString>> &ExportOptionDefaults();

// The program's export option handler; null until the main window made it.
TExportOptionHandler *GetExportOptionHandler();
// Makes `handler` the program's (main window and tests) and returns the one before.
std::unique_ptr<TExportOptionHandler> SetExportOptionHandler(std::unique_ptr<TExportOptionHandler> handler);
