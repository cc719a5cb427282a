// The spooler on CUPS: destinations, the driver's resolution and media,
// raw jobs (application/vnd.cups-raw) and page jobs as a one-bit CUPS raster
// that the queue's own driver turns into its printer language.
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "lib/subory_os.h"
#include "platforma/tlaciarne_cups.h"

namespace {

constexpr std::uint32_t NENAJDENA = IPP_STATUS_ERROR_NOT_FOUND;

KodSpoolera posledna_chyba() { return {static_cast<std::uint32_t>(cupsLastError())}; }

// IPP statuses below 0x0100 are successes (some with a note).
bool uspech(ipp_status_t stav) { return stav < IPP_STATUS_REDIRECTION_OTHER_SITE; }

// Hundredths of a millimetre at `dpi`, rounded half away from zero.
std::int64_t na_body(std::int64_t stotiny_mm, std::int32_t dpi) {
  if (dpi <= 0 || stotiny_mm <= 0) return 0;
  return std::llround(static_cast<double>(stotiny_mm) * dpi / 2540.0);
}

struct Rozmer {
  std::int64_t sirka = 0;  // hundredths of a millimetre
  std::int64_t vyska = 0;
};

void precitaj_rozlisenie(ipp_attribute_t* a, std::int32_t& dpiX, std::int32_t& dpiY) {
  if (!a || ippGetValueTag(a) != IPP_TAG_RESOLUTION || ippGetCount(a) < 1) return;
  int y = 0;
  ipp_res_t jednotky = IPP_RES_PER_INCH;
  int x = ippGetResolution(a, 0, &y, &jednotky);
  if (jednotky == IPP_RES_PER_CM) {
    x = static_cast<int>(std::lround(x * 2.54));
    y = static_cast<int>(std::lround(y * 2.54));
  }
  dpiX = x;
  dpiY = y;
}

// media-col-default, else the media-default keyword.
Rozmer predvolene_medium(ipp_t* atributy) {
  if (ipp_attribute_t* col = ippFindAttribute(atributy, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
    if (ipp_attribute_t* velkost = ippFindAttribute(ippGetCollection(col, 0), "media-size", IPP_TAG_BEGIN_COLLECTION)) {
      ipp_t* v = ippGetCollection(velkost, 0);
      ipp_attribute_t* x = ippFindAttribute(v, "x-dimension", IPP_TAG_INTEGER);
      ipp_attribute_t* y = ippFindAttribute(v, "y-dimension", IPP_TAG_INTEGER);
      if (x && y) return {ippGetInteger(x, 0), ippGetInteger(y, 0)};
    }
  }
  if (ipp_attribute_t* m = ippFindAttribute(atributy, "media-default", IPP_TAG_ZERO)) {
    if (const char* kluc = ippGetString(m, 0, nullptr)) {
      pwg_media_t* pwg = pwgMediaForPWG(kluc);
      if (!pwg) pwg = pwgMediaForLegacy(kluc);
      if (!pwg) pwg = pwgMediaForPPD(kluc);
      if (pwg) return {pwg->width, pwg->length};
    }
  }
  return {};
}

bool v_rozsahu(ipp_attribute_t* a, std::int64_t hodnota) {
  if (!a) return false;
  if (ippGetValueTag(a) == IPP_TAG_INTEGER) return ippGetInteger(a, 0) == hodnota;
  if (ippGetValueTag(a) == IPP_TAG_RANGE) {
    int horna = 0;
    const int dolna = ippGetRange(a, 0, &horna);
    return dolna <= hodnota && hodnota <= horna;
  }
  return false;
}

// Whether media-size-supported holds the size, exactly or within a range.
bool berie_papier(ipp_t* atributy, Rozmer papier) {
  ipp_attribute_t* velkosti = ippFindAttribute(atributy, "media-size-supported", IPP_TAG_BEGIN_COLLECTION);
  if (!velkosti || ippGetValueTag(velkosti) != IPP_TAG_BEGIN_COLLECTION) return false;
  for (int i = 0; i < ippGetCount(velkosti); ++i) {
    ipp_t* v = ippGetCollection(velkosti, i);
    if (v_rozsahu(ippFindAttribute(v, "x-dimension", IPP_TAG_ZERO), papier.sirka) &&
        v_rozsahu(ippFindAttribute(v, "y-dimension", IPP_TAG_ZERO), papier.vyska))
      return true;
  }
  return false;
}

// The queue: its destination, and the information a job needs, fetched only
// when a job starts.
struct Front {
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info_ = nullptr;
  ~Front() {
    cupsFreeDestInfo(info_);
    cupsFreeDests(dest ? 1 : 0, dest);
  }
  cups_dinfo_t* info() {
    if (!info_) info_ = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    return info_;
  }
};

// The few attributes of the queue's driver that describe its page, in one
// request (the full information of a queue is many times larger).
ipp_t* atributy_stranky(cups_dest_t* dest) {
  static const char* const ZIADANE[] = {"printer-resolution-default", "printer-resolution-supported",
                                         "media-col-default", "media-default", "media-size-supported"};
  char uri[HTTP_MAX_URI];
  const char* adresa = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  if (!adresa) {
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", dest->name);
    adresa = uri;
  }
  ipp_t* ziadost = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(ziadost, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, adresa);
  ippAddStrings(ziadost, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(ZIADANE)), nullptr, ZIADANE);
  ipp_t* odpoved = cupsDoRequest(CUPS_HTTP_DEFAULT, ziadost, "/");
  if (odpoved && !uspech(ippGetStatusCode(odpoved))) {
    ippDelete(odpoved);
    return nullptr;
  }
  return odpoved;
}

// Ends the job's document: only now does the server accept or refuse the job.
// A job that is refused, or whose end does not get through, is cancelled, so
// that nothing stays queued waiting for a document.
OdpovedSpoolera<void> dokonci_dokument(Front& front, int idUlohy) {
  if (uspech(cupsFinishDestDocument(CUPS_HTTP_DEFAULT, front.dest, front.info_))) return {};
  const KodSpoolera kod = posledna_chyba();
  cupsCancelDestJob(CUPS_HTTP_DEFAULT, front.dest, idUlohy);
  return std::unexpected(kod);
}

// Raster pages go either into a CUPS document or into a file.
class StrankovaUlohaCups final : public StrankovaUloha {
 public:
  StrankovaUlohaCups(std::shared_ptr<Front> front, int idUlohy, int subor, const Zariadenie& z, Rozmer papier)
      : front_(std::move(front)), idUlohy_(idUlohy), subor_(subor), do_suboru_(subor >= 0) {
    std::memset(&hlavicka_, 0, sizeof hlavicka_);
    hlavicka_.HWResolution[0] = static_cast<unsigned>(std::max(z.dpiX, 0));
    hlavicka_.HWResolution[1] = static_cast<unsigned>(std::max(z.dpiY, 0));
    hlavicka_.cupsWidth = static_cast<unsigned>(z.sirkaBodov);
    hlavicka_.cupsHeight = static_cast<unsigned>(z.vyskaBodov);
    hlavicka_.cupsBitsPerColor = 1;
    hlavicka_.cupsBitsPerPixel = 1;
    hlavicka_.cupsBytesPerLine = (hlavicka_.cupsWidth + 7) / 8;
    hlavicka_.cupsColorOrder = CUPS_ORDER_CHUNKED;
    hlavicka_.cupsColorSpace = CUPS_CSPACE_K;  // 1 is black, as in the page bitmap
    hlavicka_.cupsNumColors = 1;
    hlavicka_.NumCopies = 1;
    const double body_x = static_cast<double>(papier.sirka) * 72.0 / 2540.0;
    const double body_y = static_cast<double>(papier.vyska) * 72.0 / 2540.0;
    hlavicka_.PageSize[0] = static_cast<unsigned>(std::lround(body_x));
    hlavicka_.PageSize[1] = static_cast<unsigned>(std::lround(body_y));
    hlavicka_.cupsPageSize[0] = static_cast<float>(body_x);
    hlavicka_.cupsPageSize[1] = static_cast<float>(body_y);
    hlavicka_.ImagingBoundingBox[2] = hlavicka_.PageSize[0];
    hlavicka_.ImagingBoundingBox[3] = hlavicka_.PageSize[1];
    raster_ = cupsRasterOpenIO(&StrankovaUlohaCups::zapis, this, CUPS_RASTER_WRITE);
  }

  ~StrankovaUlohaCups() override {
    if (raster_) cupsRasterClose(raster_);
    if (!dokoncena_ && idUlohy_ > 0) cupsCancelDestJob(CUPS_HTTP_DEFAULT, front_->dest, idUlohy_);
  }

  bool otvoreny() const { return raster_ != nullptr; }

  // The code of the last failed write: the writer's own, else errno or CUPS's.
  KodSpoolera chyba_zapisu() const {
    if (kod_ != 0) return {kod_, do_suboru_};
    return {static_cast<std::uint32_t>(do_suboru_ ? (errno ? errno : EIO) : cupsLastError()), do_suboru_};
  }

  OdpovedSpoolera<void> zacni_stranu() override {
    kod_ = 0;
    if (!cupsRasterWriteHeader2(raster_, &hlavicka_)) return std::unexpected(chyba_zapisu());
    return {};
  }

  OdpovedSpoolera<void> posli_stranu(const KresliRiadok& kresli) override {
    std::vector<std::uint8_t> riadok(hlavicka_.cupsBytesPerLine);
    for (unsigned y = 0; y < hlavicka_.cupsHeight; ++y) {
      kresli(y, riadok);
      kod_ = 0;
      if (cupsRasterWritePixels(raster_, riadok.data(), hlavicka_.cupsBytesPerLine) == 0)
        return std::unexpected(chyba_zapisu());
    }
    return {};
  }

  OdpovedSpoolera<void> dokonci() override {
    dokoncena_ = true;
    cupsRasterClose(raster_);
    raster_ = nullptr;
    if (subor_.fd() >= 0) {
      const auto chyba_zatvorenia = static_cast<std::uint32_t>(subor_.zavri());
      if (kod_ != 0) return std::unexpected(KodSpoolera{kod_, true});
      if (chyba_zatvorenia != 0) return std::unexpected(KodSpoolera{chyba_zatvorenia, true});
      return {};
    }
    return dokonci_dokument(*front_, idUlohy_);
  }

 private:
  // The raster writer's output: the file, or the open CUPS document.
  static ssize_t zapis(void* ctx, unsigned char* data, size_t dlzka) {
    auto* u = static_cast<StrankovaUlohaCups*>(ctx);
    if (u->subor_.fd() >= 0) {
      const std::string_view bajty(reinterpret_cast<const char*>(data), dlzka);
      u->kod_ = static_cast<std::uint32_t>(zapis_vsetko_kod(u->subor_.fd(), bajty));
      return u->kod_ == 0 ? static_cast<ssize_t>(dlzka) : -1;
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data), dlzka) != HTTP_STATUS_CONTINUE) {
      u->kod_ = static_cast<std::uint32_t>(cupsLastError());
      return -1;
    }
    return static_cast<ssize_t>(dlzka);
  }

  std::shared_ptr<Front> front_;
  int idUlohy_ = 0;
  Deskriptor subor_;
  bool do_suboru_;  // codes are then the system's errno
  cups_raster_t* raster_ = nullptr;
  cups_page_header2_t hlavicka_;
  std::uint32_t kod_ = 0;
  bool dokoncena_ = false;
};

class SurovaUlohaCups final : public SurovaUloha {
 public:
  SurovaUlohaCups(std::shared_ptr<Front> front, int idUlohy) : front_(std::move(front)), idUlohy_(idUlohy) {}
  ~SurovaUlohaCups() override {
    if (!dokoncena_) cupsCancelDestJob(CUPS_HTTP_DEFAULT, front_->dest, idUlohy_);
  }

  Zapis zapis(std::span<const std::uint8_t> data) override {
    const http_status_t stav =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(data.data()), data.size());
    const auto kod = static_cast<std::uint32_t>(cupsLastError());
    return {stav == HTTP_STATUS_CONTINUE ? data.size() : 0, kod};
  }

  OdpovedSpoolera<void> dokonci() override {
    dokoncena_ = true;
    return dokonci_dokument(*front_, idUlohy_);
  }

 private:
  std::shared_ptr<Front> front_;
  int idUlohy_;
  bool dokoncena_ = false;
};

class OtvorenaTlaciarenCups final : public OtvorenaTlaciaren {
 public:
  OtvorenaTlaciarenCups(std::shared_ptr<Front> front, Zariadenie z, Rozmer papier)
      : front_(std::move(front)), zariadenie_(z), papier_(papier) {}

  Zariadenie zariadenie() const override { return zariadenie_; }

  OdpovedSpoolera<std::unique_ptr<StrankovaUloha>> zacni(const std::string& nazovUlohy,
                                                        const std::optional<std::string>& vystup) override {
    std::unique_ptr<StrankovaUlohaCups> uloha;
    if (vystup) {
      const int subor = ::open(vystup->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (subor < 0) return std::unexpected(KodSpoolera{static_cast<std::uint32_t>(errno), true});
      uloha = std::make_unique<StrankovaUlohaCups>(front_, 0, subor, zariadenie_, papier_);
    } else {
      const int id = zacni_dokument(nazovUlohy, "application/vnd.cups-raster");
      if (id <= 0) return std::unexpected(KodSpoolera{static_cast<std::uint32_t>(-id)});
      uloha = std::make_unique<StrankovaUlohaCups>(front_, id, -1, zariadenie_, papier_);
    }
    // The stream's sync word is written at once: a stream that takes nothing
    // fails the start (the dropped job closes its file or is cancelled).
    if (!uloha->otvoreny()) return std::unexpected(uloha->chyba_zapisu());
    return uloha;
  }

  OdpovedSpoolera<std::unique_ptr<SurovaUloha>> zacni_surovu(const std::string& nazovUlohy) override {
    const int id = zacni_dokument(nazovUlohy, CUPS_FORMAT_RAW);
    if (id <= 0) return std::unexpected(KodSpoolera{static_cast<std::uint32_t>(-id)});
    return std::make_unique<SurovaUlohaCups>(front_, id);
  }

 private:
  // The new job's id, or the negated status of the failing call. A job whose
  // document cannot be started is cancelled at once.
  int zacni_dokument(const std::string& nazov, const char* format) {
    int id = 0;
    if (!front_->info()) return -static_cast<int>(cupsLastError());
    const ipp_status_t stav =
        cupsCreateDestJob(CUPS_HTTP_DEFAULT, front_->dest, front_->info(), &id, nazov.c_str(), 0, nullptr);
    if (!uspech(stav) || id <= 0) return -static_cast<int>(cupsLastError());
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, front_->dest, front_->info(), id, nazov.c_str(), format, 0, nullptr,
                              1) != HTTP_STATUS_CONTINUE) {
      const int kod = static_cast<int>(cupsLastError());
      cupsCancelDestJob(CUPS_HTTP_DEFAULT, front_->dest, id);
      return -kod;
    }
    return id;
  }

  std::shared_ptr<Front> front_;
  Zariadenie zariadenie_;
  Rozmer papier_;
};

class TlaciarneCups final : public Tlaciarne {
 public:
  ~TlaciarneCups() override { cupsFreeDests(pocet_, zoznam_); }

  FrontyTlaciarni fronty() override {
    FrontyTlaciarni f;
    cupsFreeDests(pocet_, zoznam_);
    zoznam_ = nullptr;
    pocet_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &zoznam_);
    for (int i = 0; i < pocet_; ++i) {
      // lpoptions instances are option sets of a queue, not queues.
      if (zoznam_[i].is_default && !f.predvolena) f.predvolena = zoznam_[i].name;
      if (zoznam_[i].instance) continue;
      f.mena.emplace_back(zoznam_[i].name);
    }
    return f;
  }

  OdpovedSpoolera<std::unique_ptr<OtvorenaTlaciaren>> otvor(const std::string& meno,
                                                           const std::optional<Papier>& papier) override {
    // An empty name would give CUPS's default queue.
    if (meno.empty() || meno.find('\0') != std::string::npos) return std::unexpected(KodSpoolera{NENAJDENA});
    auto front = std::make_shared<Front>();
    // A queue just listed is taken from the list: the printer list asks
    // about every queue, and each lookup of its own is a round trip more.
    if (cups_dest_t* znamy = cupsGetDest(meno.c_str(), nullptr, pocet_, zoznam_))
      cupsCopyDest(znamy, 0, &front->dest);
    else
      front->dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, meno.c_str(), nullptr);
    if (!front->dest) return std::unexpected(posledna_chyba());
    ipp_t* atributy = atributy_stranky(front->dest);
    if (!atributy) return std::unexpected(posledna_chyba());

    Zariadenie z;
    precitaj_rozlisenie(ippFindAttribute(atributy, "printer-resolution-default", IPP_TAG_ZERO), z.dpiX, z.dpiY);
    if (z.dpiX == 0 && z.dpiY == 0)
      precitaj_rozlisenie(ippFindAttribute(atributy, "printer-resolution-supported", IPP_TAG_ZERO), z.dpiX, z.dpiY);
    Rozmer medium = predvolene_medium(atributy);
    if (papier) {
      const Rozmer vlastny{static_cast<std::int64_t>(papier->sirka) * 10, static_cast<std::int64_t>(papier->vyska) * 10};
      if (berie_papier(atributy, vlastny)) medium = vlastny;
    }
    ippDelete(atributy);
    z.sirkaBodov = na_body(medium.sirka, z.dpiX);
    z.vyskaBodov = na_body(medium.vyska, z.dpiY);
    return std::make_unique<OtvorenaTlaciarenCups>(std::move(front), z, medium);
  }

 private:
  cups_dest_t* zoznam_ = nullptr;  // the last list, kept for the lookups that follow it
  int pocet_ = 0;
};

}  // namespace

std::unique_ptr<Tlaciarne> cups_tlaciarne() { return std::make_unique<TlaciarneCups>(); }
