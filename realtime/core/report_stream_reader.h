// The module's side of a realtime period, shared by the realtime page and `halvex8k stream`:
// switch the module into its ABD report stream, hand every fetched block to the raw capture
// file and the frame scanner, and on stop switch it back to data transfer mode.
//
//   std::atomic<int> stop{0};
//   ReportFrameScanner scanner;  scanner.SetRecordSink(...);
//   RawCaptureFile file;         file.Create(folder);      // optional
//   ReportStreamEnd end = RunReportStream(device, stop, scanner, &file);
//
// The loop fetches with a 2000 ms time-out, so a stop is seen within one time-out plus the
// scan of one block. Every block goes back to the library before it is scanned.
#pragma once

#include "raw_capture_file.h"
#include "report_frame_scanner.h"

#include <atomic>
#include <cstdint>

class IRadarDevice;

// Starts the stream and its collection: command mode (2, 500, 150), ABD report mode,
// collection on (Start), command mode off (500). Collection starts before command mode is
// left, so a module that streams the moment it leaves loses no report (no acknowledgement is
// ever queued). Results are not checked: a module that does not switch sends no frames.
void StartReportStream(IRadarDevice* device);
// Collection off (Stop), then data transfer mode when the link is still up; false when it is
// gone (nothing to switch back).
bool StopReportStream(IRadarDevice* device);
// Command mode (2, 500, 150), data transfer mode, command mode off.
void EnterDataTransferMode(IRadarDevice* device);

enum class ReportStreamEnd { Stopped,
                             LinkLost };

struct ReportStreamHooks {
    // Each fetched block before it is scanned (the command line's byte count, tests).
    void (*onBlock)(void* context, const uint8_t* data, size_t len) = nullptr;
    void* context = nullptr;
    int fetchTimeoutMs = 2000;
};

// StartReportStream, collects until *stop is nonzero or the link is lost, closes the file,
// StopReportStream. The file may be null or not open; while blocks are awaited it is flushed
// when due, so a quiet stream leaves nothing unwritten for long either.
ReportStreamEnd RunReportStream(IRadarDevice* device, const std::atomic<int>& stop, ReportFrameScanner& scanner,
                                RawCaptureFile* file, const ReportStreamHooks& hooks = {});
