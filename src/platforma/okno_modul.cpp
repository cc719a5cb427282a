// Window mode's loader: the window module (GTK + WebKit) is stored inside the
// executable, so the program stays one file; only window mode writes it into
// an anonymous memory file and loads it from there. The command-line modes
// never load the window's libraries.
#include <dlfcn.h>
#include <sys/mman.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "lib/jadro_okna.h"
#include "lib/subory_os.h"
#include "platforma/okno.h"

// The module's bytes, placed here at build time.
extern "C" const char drumvesta_modul_okna[];
extern "C" const char drumvesta_modul_okna_koniec[];

__asm__(
    ".section .rodata\n"
    ".balign 64\n"
    ".global drumvesta_modul_okna\n"
    "drumvesta_modul_okna:\n"
    ".incbin \"" DRUMVESTA_MODUL_OKNA "\"\n"
    ".global drumvesta_modul_okna_koniec\n"
    "drumvesta_modul_okna_koniec:\n"
    ".previous\n");

namespace {

Vysledok<VstupModuluOkna> nacitaj_modul() {
  const Deskriptor subor(::memfd_create("drumvesta-okno", MFD_CLOEXEC));
  if (subor.fd() < 0) return chyba("modul okna: " + text_chyby_os(errno));
  const std::string_view bajty(drumvesta_modul_okna,
                               static_cast<std::size_t>(drumvesta_modul_okna_koniec - drumvesta_modul_okna));
  if (auto v = zapis_vsetko(subor.fd(), bajty); !v) return chyba("modul okna: " + v.error());
  // The loader maps the file; the descriptor may close afterwards.
  void* modul = ::dlopen(("/proc/self/fd/" + std::to_string(subor.fd())).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!modul) return chyba(std::string("modul okna sa nedá načítať: ") + ::dlerror());
  void* vstup = ::dlsym(modul, VSTUP_MODULU_OKNA);
  if (!vstup) return chyba(std::string("modul okna nemá vstup: ") + ::dlerror());
  return reinterpret_cast<VstupModuluOkna>(vstup);
}

}  // namespace

Vysledok<int> spusti_okno(const KontextAplikacie& kontext, ObsluhaPrikazov obsluha,
                          ZaujatiePriecinka zaujmi_priecinok) {
  auto vstup = nacitaj_modul();
  if (!vstup) return chyba(std::move(vstup.error()));
  const auto jadro = jadro_okna(kontext, std::move(obsluha), std::move(zaujmi_priecinok));
  Vysledok<int> vysledok = chyba(std::string("modul okna neodpovedal"));
  (*vstup)(jadro.get(), &vysledok);
  return vysledok;
}
