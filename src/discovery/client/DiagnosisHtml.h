#pragma once

#include "discovery/client/DiagnosisReport.h"

#include <string>
#include <vector>

namespace orvdsc {

// The element that holds the diagnosis in the not-found page, and its class name, by which a
// user style sheet can restyle it.
constexpr char DIAGNOSIS_ELEMENT_ID[] = "orvdsc-diagnosis";
constexpr char DIAGNOSIS_CLASS[] = "orvdsc-diagnosis";

// Plain hints for the common cases, in words for people, each only where the counts show it:
// nothing heard at all while queries went out ("nothing was heard at all: a firewall may drop
// UDP port 1175"), answers of another version ("answers were rejected: device speaks another
// version"), and a few more (no query sent, other classes, full list, no answers but other
// datagrams, full receive buffer, answers on a left-out interface, answers taken but not shown).
std::vector<std::string> DiagnosisHints(const DiagnosisReport& report);

// The inner HTML of the diagnosis element: a heading; a table with one row per interface
// (name, dotted address, queries sent, datagrams heard, accepted, rejected by reason); the
// query rounds and the datagrams lost at the full receive buffer; one line per other source
// ("DNS-SD: daemon not running"); the hints. Interface names and source details come from the
// system and the network and are escaped, so that they stay text.
std::string DiagnosisHtml(const DiagnosisReport& report);

} // namespace orvdsc
