#pragma once
// One window per data folder. The window process holds an exclusive lock on
// its data folder itself (the folder, so that no file is added to it) for as
// long as it runs; a second start of window mode on that folder finds it held. The application id on the session bus
// is derived from the folder, so a second start reaches the running window
// there, while copies with data folders of their own run side by side.
#include <filesystem>
#include <string>
#include <string_view>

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
  // Takes the lock without waiting. A lock that this process already holds
  // through a descriptor it was started with (the program started again in
  // place, after an update) counts as held and is taken over.
  static ZamokOkna zamkni(const std::filesystem::path& datovy);

  ZamokOkna(ZamokOkna&& iny) noexcept;
  ZamokOkna& operator=(ZamokOkna&& iny) noexcept;
  ~ZamokOkna();

  StavZamku stav() const { return stav_; }
  // The descriptor holding the lock; -1 unless held.
  int deskriptor() const { return fd_; }

 private:
  ZamokOkna(StavZamku stav, int fd) : stav_(stav), fd_(fd) {}
  StavZamku stav_;
  int fd_;
};

// The process's own lock on its data folder, kept until the process ends.
StavZamku zamkni_okno_procesu(const std::filesystem::path& datovy);
// Its descriptor, which a restart in place keeps open; -1 when none is held.
int deskriptor_zamku_procesu();
