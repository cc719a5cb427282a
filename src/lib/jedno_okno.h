#pragma once
// One window per data folder. The window process holds two locks for as long
// as it runs: an exclusive lock on its data folder itself (the folder, so that
// no file is added to it), and a name of its own keyed by the folder's path
// (a folder moved aside and made again at the same path is a new folder that
// the first lock no longer guards). A second start of window mode on that
// folder, or on that path, finds one of them held. The application id on the
// session bus is derived from the same path, so a second start reaches the
// running window there, while copies with data folders of their own run side
// by side.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The id for the data folder: the program's identifier, then "d" and 16 hex
// digits of a hash of the folder's canonical path (so two spellings of one
// folder give one id); a valid application and bus name.
std::string id_aplikacie(std::string_view identifikator, const std::filesystem::path& datovy);

enum class StavZamku {
  drzi,      // this process holds the folder
  obsadeny,  // another process holds it
  bez_zamku  // the folder takes no lock (it cannot be opened, or its file system has no such locks)
};

// The lock on one data folder; released when dropped (or when the process ends).
class ZamokOkna {
 public:
  // Takes both locks without waiting. Locks that this process already holds
  // through descriptors it was started with (the program started again in
  // place, after an update) count as held and are taken over.
  static ZamokOkna zamkni(const std::filesystem::path& datovy);

  ZamokOkna(ZamokOkna&& iny) noexcept;
  ZamokOkna& operator=(ZamokOkna&& iny) noexcept;
  ~ZamokOkna();

  StavZamku stav() const { return stav_; }
  // Held, and handed over by the program this process was before it started
  // again in place.
  bool prevzaty() const { return prevzaty_; }
  // The descriptors holding the locks; none unless held.
  std::vector<int> deskriptory() const;

 private:
  ZamokOkna(StavZamku stav, int priecinok, int cesta, bool prevzaty)
      : stav_(stav), priecinok_(priecinok), cesta_(cesta), prevzaty_(prevzaty) {}
  void uvolni();
  StavZamku stav_;
  int priecinok_;  // the folder's flock
  int cesta_;      // the path's name
  bool prevzaty_;
};

// The process's own lock on its data folder, kept until the process ends.
StavZamku zamkni_okno_procesu(const std::filesystem::path& datovy);
// Whether that lock came with a restart in place.
bool zamok_procesu_prevzaty();
// Its descriptors, which a restart in place keeps open; none when none is held.
std::vector<int> deskriptory_zamku_procesu();
