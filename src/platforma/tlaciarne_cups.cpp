// The spooler on CUPS: destinations, the driver's resolution and media,
// raw jobs (application/vnd.cups-raw) and page jobs as a one-bit CUPS raster
// that the queue's own driver turns into its printer language.
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "lib/subory_os.h"
#include "platforma/dokument_cups.h"
#include "platforma/spojenie_cups.h"
#include "platforma/tlaciarne_cups.h"
#include "tlac/chyby_tlace.h"

namespace {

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

// One side's values of one entry of media-size-supported: a value, or a range.
struct Rozsah {
  std::int64_t od = 1, po = 0;  // empty unless given
  bool obsahuje(std::int64_t h) const { return od <= h && h <= po; }
};

Rozsah rozsah(ipp_attribute_t* a) {
  if (a && ippGetValueTag(a) == IPP_TAG_INTEGER) return {ippGetInteger(a, 0), ippGetInteger(a, 0)};
  if (a && ippGetValueTag(a) == IPP_TAG_RANGE) {
    int horna = 0;
    const int dolna = ippGetRange(a, 0, &horna);
    return {dolna, horna};
  }
  return {};
}

// What a queue's driver says of its page, read once from its attributes.
struct StranaFronty {
  std::int32_t dpiX = 0, dpiY = 0;
  Rozmer medium;                                      // the default
  std::vector<std::pair<Rozsah, Rozsah>> velkosti;    // media-size-supported: widths, lengths
  std::chrono::steady_clock::time_point kedy;

  // Whether the queue takes the size, exactly or within a range.
  bool berie(Rozmer papier) const {
    return std::any_of(velkosti.begin(), velkosti.end(), [&](const auto& v) {
      return v.first.obsahuje(papier.sirka) && v.second.obsahuje(papier.vyska);
    });
  }
};

StranaFronty precitaj_stranu(ipp_t* atributy) {
  StranaFronty s;
  precitaj_rozlisenie(ippFindAttribute(atributy, "printer-resolution-default", IPP_TAG_ZERO), s.dpiX, s.dpiY);
  if (s.dpiX == 0 && s.dpiY == 0)
    precitaj_rozlisenie(ippFindAttribute(atributy, "printer-resolution-supported", IPP_TAG_ZERO), s.dpiX, s.dpiY);
  s.medium = predvolene_medium(atributy);
  ipp_attribute_t* velkosti = ippFindAttribute(atributy, "media-size-supported", IPP_TAG_BEGIN_COLLECTION);
  for (int i = 0; velkosti && i < ippGetCount(velkosti); ++i) {
    ipp_t* v = ippGetCollection(velkosti, i);
    s.velkosti.emplace_back(rozsah(ippFindAttribute(v, "x-dimension", IPP_TAG_ZERO)),
                            rozsah(ippFindAttribute(v, "y-dimension", IPP_TAG_ZERO)));
  }
  return s;
}

// The printer-uri of a queue: the one the server gave, else its local name.
std::string uri_fronty(cups_dest_t* dest) {
  if (const char* adresa = cupsGetOption("printer-uri-supported", dest->num_options, dest->options)) return adresa;
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", dest->name);
  return uri;
}

// The few attributes of the queue's driver that describe its page, in one
// request (the full information of a queue is many times larger).
ipp_t* atributy_stranky(SpojenieCups& spojenie, const std::string& uri) {
  static const char* const ZIADANE[] = {"printer-resolution-default", "printer-resolution-supported",
                                         "media-col-default", "media-default", "media-size-supported"};
  ipp_t* ziadost = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(ziadost, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddStrings(ziadost, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(ZIADANE)), nullptr, ZIADANE);
  ipp_t* odpoved = spojenie.poziadaj(ziadost, "/");
  if (odpoved && !uspech_ipp(ippGetStatusCode(odpoved))) {
    ippDelete(odpoved);
    return nullptr;
  }
  return odpoved;
}

// What the server says of a name that is no queue (the empty name would
// otherwise give the default queue).
KodSpoolera ziadna_fronta(SpojenieCups& spojenie) {
  ippDelete(atributy_stranky(spojenie, "ipp://localhost/printers/"));
  KodSpoolera kod = spojenie.chyba();
  if (uspech_ipp(static_cast<ipp_status_t>(kod.kod))) kod = {.kod = IPP_STATUS_ERROR_NOT_FOUND};
  return kod;
}

// Raster pages go either into the job's CUPS document or into a file.
class StrankovaUlohaCups final : public StrankovaUloha {
 public:
  StrankovaUlohaCups(std::unique_ptr<DokumentCups> dokument, int subor, const Zariadenie& z, Rozmer papier)
      : dokument_(std::move(dokument)), subor_(subor) {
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
    // The sync word goes at once: a document that takes nothing fails the start.
    if (raster_ && dokument_ && !odovzdaj()) {
      cupsRasterClose(raster_);
      raster_ = nullptr;
    }
  }

  ~StrankovaUlohaCups() override {
    if (raster_) cupsRasterClose(raster_);
  }

  bool otvoreny() const { return raster_ != nullptr; }

  // The code of the last failed write: the writer's own, else errno.
  KodSpoolera chyba_zapisu() const {
    if (kod_) return *kod_;
    return {.kod = static_cast<std::uint32_t>(errno ? errno : EIO), .zo_systemu = subor_.fd() >= 0};
  }

  OdpovedSpoolera<void> zacni_stranu() override {
    kod_.reset();
    if (!cupsRasterWriteHeader2(raster_, &hlavicka_)) return std::unexpected(chyba_zapisu());
    return {};
  }

  OdpovedSpoolera<void> posli_stranu(const KresliRiadok& kresli) override {
    std::vector<std::uint8_t> riadok(hlavicka_.cupsBytesPerLine);
    for (unsigned y = 0; y < hlavicka_.cupsHeight; ++y) {
      kresli(y, riadok);
      kod_.reset();
      if (cupsRasterWritePixels(raster_, riadok.data(), hlavicka_.cupsBytesPerLine) == 0)
        return std::unexpected(chyba_zapisu());
    }
    // A page goes to the document whole, so a failure is always its page's.
    if (dokument_ && !odovzdaj()) return std::unexpected(*kod_);
    return {};
  }

  int id() const override { return dokument_ ? dokument_->id() : 0; }

  OdpovedSpoolera<void> dokonci() override {
    cupsRasterClose(raster_);
    raster_ = nullptr;
    if (subor_.fd() >= 0) {
      const auto chyba_zatvorenia = static_cast<std::uint32_t>(subor_.zavri());
      if (kod_) return std::unexpected(*kod_);
      if (chyba_zatvorenia != 0) return std::unexpected(KodSpoolera{.kod = chyba_zatvorenia, .zo_systemu = true});
      return {};
    }
    if (!odovzdaj()) return std::unexpected(*kod_);
    return dokument_->dokonci();
  }

 private:
  // Hands the rows gathered so far to the document; false with the code kept.
  bool odovzdaj() {
    if (vyrovnavac_.empty()) return true;
    auto r = dokument_->zapis(vyrovnavac_.data(), vyrovnavac_.size());
    vyrovnavac_.clear();
    if (!r) kod_ = std::move(r.error());
    return r.has_value();
  }

  // The raster writer's output: the file, or the job's document.
  static ssize_t zapis(void* ctx, unsigned char* data, size_t dlzka) {
    auto* u = static_cast<StrankovaUlohaCups*>(ctx);
    if (u->subor_.fd() >= 0) {
      const std::string_view bajty(reinterpret_cast<const char*>(data), dlzka);
      if (const int e = zapis_vsetko_kod(u->subor_.fd(), bajty); e != 0) {
        u->kod_ = KodSpoolera{.kod = static_cast<std::uint32_t>(e), .zo_systemu = true};
        return -1;
      }
      return static_cast<ssize_t>(dlzka);
    }
    // Rows come a few hundred bytes at a time; the document takes them a page
    // at a time (a page larger than the bound in pieces of it).
    u->vyrovnavac_.insert(u->vyrovnavac_.end(), data, data + dlzka);
    if (u->vyrovnavac_.size() >= VYROVNAVAC && !u->odovzdaj()) return -1;
    return static_cast<ssize_t>(dlzka);
  }

  static constexpr std::size_t VYROVNAVAC = 1 << 20;
  std::unique_ptr<DokumentCups> dokument_;  // none for a file
  std::vector<std::uint8_t> vyrovnavac_;
  Deskriptor subor_;
  cups_raster_t* raster_ = nullptr;
  cups_page_header2_t hlavicka_;
  std::optional<KodSpoolera> kod_;
};

class SurovaUlohaCups final : public SurovaUloha {
 public:
  explicit SurovaUlohaCups(std::unique_ptr<DokumentCups> dokument) : dokument_(std::move(dokument)) {}

  Zapis zapis(std::span<const std::uint8_t> data) override {
    Zapis z;
    if (auto r = dokument_->zapis(data.data(), data.size(), &z.zapisane); !r) z.kod = std::move(r.error());
    return z;
  }

  OdpovedSpoolera<void> dokonci() override { return dokument_->dokonci(); }
  int id() const override { return dokument_->id(); }

 private:
  std::unique_ptr<DokumentCups> dokument_;
};

class OtvorenaTlaciarenCups final : public OtvorenaTlaciaren {
 public:
  OtvorenaTlaciarenCups(std::string uri, Zariadenie z, Rozmer papier)
      : uri_(std::move(uri)), zariadenie_(z), papier_(papier) {}

  Zariadenie zariadenie() const override { return zariadenie_; }

  OdpovedSpoolera<std::unique_ptr<StrankovaUloha>> zacni(const std::string& nazovUlohy,
                                                        const std::optional<std::string>& vystup) override {
    std::unique_ptr<StrankovaUlohaCups> uloha;
    if (vystup) {
      const int subor = ::open(vystup->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (subor < 0) return std::unexpected(KodSpoolera{.kod = static_cast<std::uint32_t>(errno), .zo_systemu = true});
      uloha = std::make_unique<StrankovaUlohaCups>(nullptr, subor, zariadenie_, papier_);
    } else {
      auto dokument = DokumentCups::zacni(uri_, nazovUlohy, "application/vnd.cups-raster");
      if (!dokument) return std::unexpected(std::move(dokument.error()));
      uloha = std::make_unique<StrankovaUlohaCups>(std::move(*dokument), -1, zariadenie_, papier_);
    }
    // The stream's sync word is written at once: a stream that takes nothing
    // fails the start (the dropped job closes its file or is cancelled).
    if (!uloha->otvoreny()) return std::unexpected(uloha->chyba_zapisu());
    return uloha;
  }

  OdpovedSpoolera<std::unique_ptr<SurovaUloha>> zacni_surovu(const std::string& nazovUlohy) override {
    auto dokument = DokumentCups::zacni(uri_, nazovUlohy, CUPS_FORMAT_RAW);
    if (!dokument) return std::unexpected(std::move(dokument.error()));
    return std::make_unique<SurovaUlohaCups>(std::move(*dokument));
  }

 private:
  std::string uri_;
  Zariadenie zariadenie_;
  Rozmer papier_;
};

// Destinations as libcups keeps them; freed when the holder goes.
struct Ciele {
  cups_dest_t* ciele = nullptr;
  int pocet = 0;
  ~Ciele() { cupsFreeDests(pocet, ciele); }
};

class TlaciarneCups final : public Tlaciarne {
 public:
  FrontyTlaciarni fronty() override {
    FrontyTlaciarni f;
    SpojenieCups& spojenie = spojenie_vlakna();
    auto zoznam = std::make_shared<Ciele>();
    spojenie.zacni([&](http_t* http) {
      zoznam->pocet = cupsGetDests2(http, &zoznam->ciele);
      return uspech_ipp(cupsLastError()) || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    });
    // A server without queues answers "not found"; anything else is a failure.
    if (const ipp_status_t stav = spojenie.stav(); stav != IPP_STATUS_OK && stav != IPP_STATUS_ERROR_NOT_FOUND)
      f.chyba = spojenie.chyba();
    for (int i = 0; i < zoznam->pocet; ++i) {
      const cups_dest_t& d = zoznam->ciele[i];
      // lpoptions instances are option sets of a queue, not queues.
      if (d.is_default && !f.predvolena) f.predvolena = d.name;
      if (d.instance) continue;
      f.mena.emplace_back(d.name);
    }
    if (f.chyba) return f;
    auto strany = strany_vsetkych(spojenie);
    std::lock_guard zamok(zamok_);
    zoznam_ = std::move(zoznam);
    for (auto& [uri, strana] : strany) strany_[uri] = std::move(strana);
    return f;
  }

  OdpovedSpoolera<std::unique_ptr<OtvorenaTlaciaren>> otvor(const std::string& meno,
                                                           const std::optional<Papier>& papier) override {
    SpojenieCups& spojenie = spojenie_vlakna();
    auto uri = uri_podla_mena(spojenie, meno);
    if (!uri) return std::unexpected(std::move(uri.error()));
    auto strana = strana_fronty(spojenie, *uri);
    if (!strana) return std::unexpected(std::move(strana.error()));

    Zariadenie z{.dpiX = strana->dpiX, .dpiY = strana->dpiY};
    Rozmer medium = strana->medium;
    if (papier) {
      const Rozmer vlastny{static_cast<std::int64_t>(papier->sirka) * 10, static_cast<std::int64_t>(papier->vyska) * 10};
      if (strana->berie(vlastny)) medium = vlastny;
    }
    z.sirkaBodov = na_body(medium.sirka, z.dpiX);
    z.vyskaBodov = na_body(medium.vyska, z.dpiY);
    return std::make_unique<OtvorenaTlaciarenCups>(std::move(*uri), z, medium);
  }

  // One Get-Jobs of the queue, every job from `od_id` on (or every one that
  // ended): job-ids would fail the whole request for one purged job.
  OdpovedSpoolera<std::map<int, StavUlohy>> stavy_uloh(const std::string& meno, int od_id,
                                                        bool len_skoncene) override {
    // A deleted queue takes its jobs with it, whichever request finds it gone.
    const auto zlyhanie = [](KodSpoolera kod) {
      if (kod.kod == IPP_STATUS_ERROR_NOT_FOUND) kod.prerusenie = Prerusenie::fronta_zmizla;
      return std::unexpected(std::move(kod));
    };
    SpojenieCups& spojenie = spojenie_vlakna();
    auto uri = uri_podla_mena(spojenie, meno);
    if (!uri) return zlyhanie(std::move(uri.error()));
    static const char* const ZIADANE[] = {"job-id", "job-state"};
    ipp_t* z = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri->c_str());
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, len_skoncene ? "completed" : "all");
    ippAddInteger(z, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", std::max(od_id, 1));
    ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, ZIADANE);
    ipp_t* o = spojenie.poziadaj(z, "/");
    if (!uspech_ipp(spojenie.stav())) {
      ippDelete(o);
      return zlyhanie(spojenie.chyba());
    }
    std::map<int, StavUlohy> stavy;
    int id = 0;
    for (ipp_attribute_t* a = ippFirstAttribute(o); a; a = ippNextAttribute(o)) {
      if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) {
        id = 0;
        continue;
      }
      const std::string_view meno_atributu = ippGetName(a);
      if (meno_atributu == "job-id") id = ippGetInteger(a, 0);
      if (meno_atributu == "job-state" && id > 0) stavy[id] = stav_ulohy(ippGetInteger(a, 0));
    }
    ippDelete(o);
    return stavy;
  }

 private:
  // A queue's printer-uri by its exact name. A queue just listed is taken
  // from the list: the printer list asks about every queue, and each lookup
  // of its own is a round trip more. Print jobs on other threads read the
  // list the page's thread renews.
  OdpovedSpoolera<std::string> uri_podla_mena(SpojenieCups& spojenie, const std::string& meno) {
    if (meno.empty() || meno.find('\0') != std::string::npos) return std::unexpected(ziadna_fronta(spojenie));
    {
      std::lock_guard zamok(zamok_);
      if (zoznam_)
        if (cups_dest_t* znamy = cupsGetDest(meno.c_str(), nullptr, zoznam_->pocet, zoznam_->ciele))
          return uri_fronty(znamy);
    }
    // The server's own queue of that name (a printer or a class), as
    // cupsGetNamedDest asks for it; not cupsGetNamedDest itself: a queue it
    // does not find there it looks for again on libcups's shared connection,
    // which waits on a silent server for minutes.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     meno.c_str());
    static const char* const ZIADANE[] = {"printer-uri-supported"};
    ipp_t* z = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, ZIADANE);
    ipp_t* o = spojenie.poziadaj(z, "/");
    if (!uspech_ipp(spojenie.stav())) {
      ippDelete(o);
      return std::unexpected(spojenie.chyba());
    }
    const char* dana = ippGetString(ippFindAttribute(o, "printer-uri-supported", IPP_TAG_URI), 0, nullptr);
    std::string vysledok = dana ? dana : uri;
    ippDelete(o);
    return vysledok;
  }

  // How long what a queue's driver says of its page is taken as it stands: a
  // batch through the driver opens its queue once a row, many times a second.
  static constexpr auto CERSTVOST = std::chrono::seconds(2);

  // What every queue's driver says of its page, in one request: the printer
  // list asks about each queue right after the list. By printer-uri.
  static std::map<std::string, StranaFronty> strany_vsetkych(SpojenieCups& spojenie) {
    static const char* const ZIADANE[] = {"printer-uri-supported",       "printer-resolution-default",
                                           "printer-resolution-supported", "media-col-default",
                                           "media-default",               "media-size-supported"};
    ipp_t* z = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(ZIADANE)), nullptr, ZIADANE);
    ipp_t* odpoved = spojenie.poziadaj(z, "/");
    std::map<std::string, StranaFronty> strany;
    const auto teraz = std::chrono::steady_clock::now();
    // One group of printer attributes a queue, the groups apart.
    ipp_t* fronta = nullptr;
    const auto uzavri = [&] {
      if (!fronta) return;
      if (const char* uri = ippGetString(ippFindAttribute(fronta, "printer-uri-supported", IPP_TAG_URI), 0, nullptr)) {
        StranaFronty s = precitaj_stranu(fronta);
        s.kedy = teraz;
        strany.emplace(uri, std::move(s));
      }
      ippDelete(fronta);
      fronta = nullptr;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(odpoved); a; a = ippNextAttribute(odpoved)) {
      if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) {
        uzavri();
        continue;
      }
      if (!fronta) fronta = ippNew();
      ippCopyAttribute(fronta, a, 0);
    }
    uzavri();
    ippDelete(odpoved);
    return strany;
  }

  OdpovedSpoolera<StranaFronty> strana_fronty(SpojenieCups& spojenie, const std::string& uri) {
    const auto teraz = std::chrono::steady_clock::now();
    {
      std::lock_guard zamok(zamok_);
      if (auto s = strany_.find(uri); s != strany_.end() && teraz - s->second.kedy < CERSTVOST) return s->second;
    }
    ipp_t* atributy = atributy_stranky(spojenie, uri);
    if (!atributy) return std::unexpected(spojenie.chyba());
    StranaFronty s = precitaj_stranu(atributy);
    ippDelete(atributy);
    s.kedy = teraz;
    std::lock_guard zamok(zamok_);
    strany_[uri] = s;
    return s;
  }

  std::mutex zamok_;
  std::shared_ptr<Ciele> zoznam_;  // the last list, kept for the lookups that follow it
  std::map<std::string, StranaFronty> strany_;  // by printer-uri
};

}  // namespace

std::unique_ptr<Tlaciarne> cups_tlaciarne() { return std::make_unique<TlaciarneCups>(); }
