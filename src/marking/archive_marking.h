// Marking from the archive of markings "pics": the "Архив" method and the
// "Комбин" method that uses the archive as a template for detection.
#pragma once

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Replaces the marking with the first archive record of the current
// conditions: boundaries and kinds as archived, the archived heights in
// `area`. Except under "Комбин", a peak ending beyond the signal drops it and
// every later one. No record (an empty "pics" too) gives an empty marking.
// Returns true when a record was found. A missing "pics" throws IoError,
// the marking as it was.
bool ArchiveMarking(WorkState& state);

// The combined method: detected peaks picked and given kinds by the archived
// peaks of the current conditions, nearest apex first. Ends with the extremum
// step. Returns the needs-adjustment flag ("Настройте.."). A missing "pics"
// throws IoError before anything is changed.
bool CombinedMarking(WorkState& state, Prompts& prompts);

}  // namespace ks
