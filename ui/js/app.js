// Page state and start-up. The application shell and its views grow here;
// the start so far asks the host for the data folder and shows it.
import { volaj } from "./most.js";
import { ZNACKA } from "./znacka.js";

// The program's version, shown to the user; the host's configuration carries
// the same one, against which updates are compared.
export const VERZIA = "0.2.1";

const S = {
  dataCesta: "",
};

function nakresli() {
  const nadpis = document.createElement("h1");
  nadpis.textContent = ZNACKA.nazov;
  const cesta = document.createElement("p");
  cesta.className = "data-cesta";
  cesta.textContent = S.dataCesta;
  document.getElementById("app").replaceChildren(nadpis, cesta);
}

async function start() {
  // Reads at start go on silently: a failure leaves the path empty.
  try {
    const cesta = await volaj("data_cesta");
    S.dataCesta = typeof cesta === "string" ? cesta : "";
  } catch {
    S.dataCesta = "";
  }
  nakresli();
}

start();
