// The DVD title a graph's DVD source section is built from, taken from a DVD source record.
#pragma once

#include "media/DvdTitleSource.h"

class CDVDSource;

// The record's list file, title set, chain and length, its audio tracks each with the file
// GetAudioTempFile names for it in the record's target folder, and its subpicture streams.
DirectShow::DvdTitleSource DvdTitleSourceOf(const CDVDSource& source);
