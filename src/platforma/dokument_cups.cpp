#include "platforma/dokument_cups.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// One write of the document; the job is looked at between writes.
constexpr std::size_t KUS = 64 * 1024;
// How long a failed write waits for the server's answer that says why.
constexpr double ODPOVED_PO_CHYBE_S = 1.0;

void pridaj_text(ipp_t* z, ipp_tag_t znacka, const char* meno, const std::string& hodnota) {
  ippAddString(z, IPP_TAG_OPERATION, znacka, meno, nullptr, hodnota.c_str());
}

ipp_t* ziadost(ipp_op_t operacia, const std::string& uri, int id) {
  ipp_t* z = ippNewRequest(operacia);
  pridaj_text(z, IPP_TAG_URI, "printer-uri", uri);
  if (id > 0) ippAddInteger(z, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return z;
}

std::string text_atributu(ipp_t* odpoved, const char* meno) {
  ipp_attribute_t* a = ippFindAttribute(odpoved, meno, IPP_TAG_ZERO);
  std::string text;
  for (int i = 0; a && i < ippGetCount(a); ++i) {
    const char* h = ippGetString(a, i, nullptr);
    if (!h || !*h || std::strcmp(h, "none") == 0) continue;
    if (!text.empty()) text += ", ";
    text += h;
  }
  return text;
}

// How the job and its queue stand while its document is sent: the reason to
// stop sending, or none. A query that fails for another reason stops nothing;
// the write itself will (a server that gave no answer silences the write too).
std::optional<KodSpoolera> pohlad_na_ulohu(SpojenieCups& spojenie, const std::string& uri, int id) {
  // The job first, then its queue. A deleted queue takes its jobs with it, and
  // the deletion may fall between the two requests: asked in this order, a
  // deletion the job's answer shows ("not found") the queue's answer shows
  // too, so it is named whichever request saw it first.
  //
  // The job's state is what counts: its reasons pass through passing words
  // ("processing-to-stop-point") on the way to its end. Asked also of a
  // queue that stopped accepting: a job it holds still prints unless it was
  // cancelled.
  static const char* const ULOHA[] = {"job-state"};
  ipp_t* z = ziadost(IPP_OP_GET_JOB_ATTRIBUTES, uri, id);
  ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, ULOHA);
  ipp_t* o = spojenie.poziadaj(z, "/");
  std::optional<KodSpoolera> dovod;
  if (spojenie.stav() == IPP_STATUS_ERROR_NOT_FOUND) {
    // Purged while it was sent: cancelled, unless its queue went with it.
    dovod = spojenie.chyba();
    dovod->prerusenie = Prerusenie::uloha_zmizla;
  } else if (ipp_attribute_t* a = ippFindAttribute(o, "job-state", IPP_TAG_ENUM)) {
    // A completed job is no reason: the server may finish a small one before
    // its answer to the last byte comes.
    const StavUlohy stav = stav_ulohy(ippGetInteger(a, 0));
    if (stav == StavUlohy::zrusena || stav == StavUlohy::prerusena)
      dovod = KodSpoolera{.kod = IPP_STATUS_ERROR_JOB_CANCELED,
                          .prerusenie = stav == StavUlohy::zrusena ? Prerusenie::zrusena : Prerusenie::prerusena};
  }
  ippDelete(o);

  static const char* const FRONTA[] = {"printer-is-accepting-jobs", "printer-state-message"};
  z = ziadost(IPP_OP_GET_PRINTER_ATTRIBUTES, uri, 0);
  ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, FRONTA);
  o = spojenie.poziadaj(z, "/");
  if (spojenie.stav() == IPP_STATUS_ERROR_NOT_FOUND) {
    ippDelete(o);
    KodSpoolera zmazana = spojenie.chyba();
    zmazana.prerusenie = Prerusenie::fronta_zmizla;
    return zmazana;
  }
  if (ipp_attribute_t* a = ippFindAttribute(o, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
      a && !ippGetBoolean(a, 0) && !dovod)
    dovod = KodSpoolera{.kod = IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS,
                        .dovod = text_atributu(o, "printer-state-message"),
                        .prerusenie = Prerusenie::fronta_neprijima};
  ippDelete(o);
  return dovod;
}

}  // namespace

StavUlohy stav_ulohy(int job_state) {
  switch (job_state) {
    case IPP_JSTATE_COMPLETED: return StavUlohy::vytlacena;
    case IPP_JSTATE_CANCELED: return StavUlohy::zrusena;
    case IPP_JSTATE_ABORTED: return StavUlohy::prerusena;
    default: return StavUlohy::caka;  // pending, held, processing, stopped
  }
}

OdpovedSpoolera<std::unique_ptr<DokumentCups>> DokumentCups::zacni(const std::string& uri, const std::string& nazov,
                                                                  const char* format) {
  char schema[32], pouzivatel[256], hostitel[256], zdroj[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), schema, sizeof schema, pouzivatel, sizeof pouzivatel,
                      hostitel, sizeof hostitel, &port, zdroj, sizeof zdroj) < HTTP_URI_STATUS_OK)
    return std::unexpected(KodSpoolera{.kod = IPP_STATUS_ERROR_BAD_REQUEST, .dovod = "printer-uri " + uri});

  // A connection of the job's own, so that it can be dropped mid-document.
  auto vlastne = std::make_unique<SpojenieCups>();
  ipp_t* z = ziadost(IPP_OP_CREATE_JOB, uri, 0);
  pridaj_text(z, IPP_TAG_NAME, "job-name", nazov);
  ipp_t* o = vlastne->poziadaj(z, zdroj);
  ipp_attribute_t* a = ippFindAttribute(o, "job-id", IPP_TAG_INTEGER);
  const int id = a ? ippGetInteger(a, 0) : 0;
  ippDelete(o);
  if (!uspech_ipp(vlastne->stav())) {
    KodSpoolera kod = vlastne->chyba();
    // Asked for and never answered: the server may have made the job all the same.
    if (vlastne->bez_odpovede()) kod.nejasna_uloha = 0;
    return std::unexpected(std::move(kod));
  }
  if (id <= 0) return std::unexpected(KodSpoolera{.kod = IPP_STATUS_ERROR_INTERNAL, .dovod = "server nedal úlohe číslo"});
  std::unique_ptr<DokumentCups> dokument(new DokumentCups(std::move(vlastne), uri, zdroj, id));
  SpojenieCups& spojenie = *dokument->spojenie_;

  z = ziadost(IPP_OP_SEND_DOCUMENT, uri, id);
  pridaj_text(z, IPP_TAG_NAME, "document-name", nazov);
  pridaj_text(z, IPP_TAG_MIMETYPE, "document-format", format);
  ippAddBoolean(z, IPP_TAG_OPERATION, "last-document", 1);
  const bool zacaty = spojenie.zacni(
      [&](http_t* http) { return cupsSendRequest(http, z, zdroj, CUPS_LENGTH_VARIABLE) == HTTP_STATUS_CONTINUE; });
  ippDelete(z);
  if (!zacaty) return std::unexpected(dokument->zastav(spojenie.chyba()).error());  // the job goes with it
  return dokument;
}

DokumentCups::DokumentCups(std::unique_ptr<SpojenieCups> spojenie, std::string uri, std::string zdroj, int id)
    : spojenie_(std::move(spojenie)),
      uri_(std::move(uri)),
      zdroj_(std::move(zdroj)),
      id_(id),
      dozor_([this] { return pohlad_na_ulohu(dozorne(), uri_, id_); }) {}

DokumentCups::~DokumentCups() {
  spojenie_->zavri();
  if (!dokonceny_) zrus_ulohu();
}

SpojenieCups& DokumentCups::dozorne() {
  if (!dozorne_) dozorne_ = std::make_unique<SpojenieCups>(spojenie_->ticho());
  return *dozorne_;
}

bool DokumentCups::zrus_ulohu() {
  // A server that gave the job no answer in time gets one try more, within
  // the limit of its own: one that answers late may still hold the job, and
  // print what it is told failed.
  SpojenieCups nove;
  SpojenieCups& spojenie = spojenie_->tiche() ? nove : dozorne();
  ipp_t* odpoved = spojenie.poziadaj(ziadost(IPP_OP_CANCEL_JOB, uri_, id_), "/jobs/");
  const bool zrusena = odpoved && uspech_ipp(spojenie.stav());
  ippDelete(odpoved);
  return zrusena;
}

OdpovedSpoolera<void> DokumentCups::zastav(KodSpoolera kod) {
  // The server drops a document whose connection goes mid-way.
  spojenie_->zavri();
  dokonceny_ = true;
  // A job whose cancel was not confirmed may still print, unless the spooler
  // itself said why it stopped it.
  if (!zrus_ulohu() && !kod.prerusenie) kod.nejasna_uloha = id_;
  chyba_ = kod;
  return std::unexpected(std::move(kod));
}

std::optional<KodSpoolera> DokumentCups::odpoved_po_chybe() {
  // A server that stops reading answers first; the write that failed may
  // have left its answer unread. Read only its status line and headers, a
  // few lines at most: libcups's own reading of a whole answer spins on a
  // connection the server has closed.
  http_status_t stav = HTTP_STATUS_CONTINUE;
  spojenie_->pokracuj([&](http_t* http) {
    if (!httpWait(http, static_cast<int>(ODPOVED_PO_CHYBE_S * 1000))) return true;  // no answer is no failure here
    for (int riadok = 0; riadok < 32 && stav == HTTP_STATUS_CONTINUE; ++riadok) stav = httpUpdate(http);
    return stav != HTTP_STATUS_ERROR;
  });
  if (stav != HTTP_STATUS_REQUEST_TOO_LARGE) return std::nullopt;
  // The status libcups gives an HTTP 413 everywhere else.
  return KodSpoolera{.kod = IPP_STATUS_ERROR_REQUEST_VALUE, .dovod = httpStatus(stav)};
}

OdpovedSpoolera<void> DokumentCups::zapis(const void* data, std::size_t dlzka, std::uint64_t* zapisane) {
  if (chyba_) return std::unexpected(*chyba_);
  const char* bajty = static_cast<const char*>(data);
  for (std::size_t hotovo = 0; hotovo < dlzka;) {
    if (const auto& dovod = dozor_.skontroluj()) return zastav(*dovod);
    const std::size_t n = std::min(KUS, dlzka - hotovo);
    const bool zapisany = spojenie_->pokracuj(
        [&](http_t* http) { return cupsWriteRequestData(http, bajty + hotovo, n) == HTTP_STATUS_CONTINUE; });
    if (!zapisany) {
      KodSpoolera kod = spojenie_->chyba();
      if (!spojenie_->tiche()) {
        if (spojenie_->stratene() && !dozor_.prerusenie()) kod = odpoved_po_chybe().value_or(kod);
        if (kod.kod == IPP_STATUS_ERROR_REQUEST_VALUE)
          kod.prerusenie = Prerusenie::plny_spool;
        else if (const auto& dovod = dozor_.skontroluj(true))
          kod = *dovod;
      }
      return zastav(std::move(kod));
    }
    hotovo += n;
    if (zapisane) *zapisane += n;
  }
  return {};
}

OdpovedSpoolera<void> DokumentCups::dokonci() {
  if (chyba_) return std::unexpected(*chyba_);
  ipp_t* odpoved = nullptr;
  spojenie_->pokracuj([&](http_t* http) {
    odpoved = cupsGetResponse(http, zdroj_.c_str());
    return odpoved != nullptr;
  });
  const bool prijata = odpoved && uspech_ipp(spojenie_->stav());
  ippDelete(odpoved);
  if (!prijata) {
    KodSpoolera kod = spojenie_->chyba();
    if (!spojenie_->tiche())
      if (const auto& dovod = dozor_.skontroluj(true)) kod = *dovod;
    return zastav(std::move(kod));
  }
  // Taken whole: what becomes of it now is followed by the job's owner
  // (tlac/davky.h), with the other jobs of its print.
  dokonceny_ = true;
  spojenie_->zavri();
  return {};
}
