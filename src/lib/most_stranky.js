// Placed by the window shell into the program's page, top frame only, before
// any page script runs: the host's command object `__DRUMVESTA__`. Its
// `invoke(prikaz, argumenty)` returns a promise of the command's JSON reply,
// rejected with the host's error text as a plain string.
(() => {
  "use strict";
  const ZNACKA = "@ZNACKA@";
  const spravy = globalThis.webkit?.messageHandlers?.drumvesta;
  if (!spravy) return;
  // Taken now, so nothing a page script changes later reaches the secret.
  const posli = spravy.postMessage.bind(spravy);
  const { stringify, parse } = JSON;
  const Slub = Promise;
  const NEPLATNA = "Hostiteľ poslal neplatnú odpoveď";
  // An error object of any realm gives its message; anything else its text.
  const text = (e) => (typeof e?.message === "string" ? e.message : String(e));

  // The message is put together as text: no object that holds the secret
  // ever passes through code a page can replace (a toJSON, a getter).
  const ZACIATOK = '{"znacka":"' + ZNACKA + '","prikaz":';

  function invoke(prikaz, argumenty) {
    let sprava;
    try {
      const nazov = stringify(String(prikaz));
      const hodnoty = stringify(argumenty ?? {}) ?? "{}";
      sprava = ZACIATOK + nazov + ',"argumenty":' + hodnoty + "}";
    } catch (e) {
      return Slub.reject(text(e));
    }
    return new Slub((vyries, zamietni) => {
      // A handler that throws or gives no promise still ends in a text.
      let odoslane;
      try {
        odoslane = Slub.resolve(posli(sprava));
      } catch (e) {
        return zamietni(text(e));
      }
      odoslane.then(
        (odpoved) => {
          let obalka;
          try {
            obalka = parse(odpoved);
          } catch {
            return zamietni(NEPLATNA);
          }
          if (obalka === null || typeof obalka !== "object") return zamietni(NEPLATNA);
          if ("chyba" in obalka) return zamietni(String(obalka.chyba));
          if ("hodnota" in obalka) return vyries(obalka.hodnota);
          zamietni(NEPLATNA);
        },
        (e) => zamietni(text(e)),
      );
    });
  }

  Object.defineProperty(globalThis, "__DRUMVESTA__", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
