#pragma once
// Precedence of semantic versions (semantic versioning 2.0, section 11):
// major, minor, patch numerically; a pre-release ranks below its release;
// pre-release identifiers compare numerically or as ASCII, numeric lower;
// build metadata does not count.
#include <compare>

#include "lib/kontext.h"

std::strong_ordering porovnaj_verzie(const SemantickaVerzia& a, const SemantickaVerzia& b);
