#pragma once
// HTTPS GET through libcurl: HTTPS only, redirects included; the server's
// certificate and host name verified against the system's authorities, or
// against `autority` (a PEM file) when given.
#include <filesystem>
#include <optional>

#include "aktualizacia/aktualizator.h"

ZiskajHttps https_curl(std::optional<std::filesystem::path> autority = std::nullopt);
