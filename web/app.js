// The live view: one card per module, fed by /live (records and thresholds) and /api/modules
// (identity, link state and counters, polled each second). Read-only: nothing is sent back.
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  const token = params.get("token") || "";
  const asked = params.get("lang");
  const settings = document.documentElement.dataset.lang;
  const browserZh = (navigator.languages && navigator.languages[0] || navigator.language || "").toLowerCase().startsWith("zh");
  const lang = asked === "zh" || asked === "en" ? asked : settings === "zh" || browserZh ? "zh" : "en";
  const T = HX_STRINGS[lang];
  document.documentElement.lang = lang === "zh" ? "zh-CN" : "en";
  document.title = T.title;
  document.getElementById("title").textContent = T.title;

  const GATES = 16;
  const HISTORY_MS = 60000;
  const modules = new Map();  // serial -> card state
  const main = document.getElementById("modules");
  const serverLabel = document.getElementById("server");
  // For tests and the curious: what the page has taken in.
  window.hxPage = { lang: lang, messages: 0, modules: modules, server: "connecting" };

  function setServer(state, text) {
    window.hxPage.server = state;
    serverLabel.dataset.state = state;
    serverLabel.textContent = text;
  }
  setServer("connecting", T.serverConnecting);

  function withToken(path) {
    return token ? path + (path.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token) : path;
  }

  function gateLabels(gateMetres) {
    const labels = [];
    for (let g = 0; g < GATES; g++) labels.push((g * gateMetres).toFixed(1));
    return labels;
  }

  function energyChart(canvas, title, colour) {
    return new Chart(canvas, {
      data: {
        labels: gateLabels(0.7),
        datasets: [
          { type: "bar", label: title, data: new Array(GATES).fill(0), backgroundColor: colour, order: 2 },
          { type: "line", label: T.threshold, data: new Array(GATES).fill(null), borderColor: "#c62828",
            borderWidth: 2, pointRadius: 0, stepped: "middle", order: 1 },
        ],
      },
      options: {
        animation: false, responsive: true, maintainAspectRatio: false,
        plugins: { legend: { labels: { boxWidth: 12 } } },
        scales: {
          x: { title: { display: true, text: T.gateAxis } },
          y: { min: 0, suggestedMax: 80, title: { display: false } },
        },
      },
    });
  }

  function rangeChart(canvas) {
    return new Chart(canvas, {
      type: "line",
      data: { datasets: [{ label: T.rangeHistory, data: [], borderColor: "#1f5fbf", borderWidth: 1.5, pointRadius: 0 }] },
      options: {
        animation: false, responsive: true, maintainAspectRatio: false, parsing: false,
        plugins: { legend: { labels: { boxWidth: 12 } } },
        scales: {
          x: { type: "linear", min: -60, max: 0, title: { display: true, text: T.secondsAgo } },
          y: { min: 0, suggestedMax: 8 },
        },
      },
    });
  }

  function card(serial) {
    let m = modules.get(serial);
    if (m) return m;
    const empty = main.querySelector(".empty");
    if (empty) empty.remove();
    const node = document.getElementById("module-card").content.firstElementChild.cloneNode(true);
    node.dataset.serial = serial;
    node.querySelector(".state-label").textContent = T.state;
    node.querySelector(".range-label").textContent = T.range;
    node.querySelector(".name").textContent = serial;
    node.querySelector(".serial").textContent = serial;
    main.appendChild(node);
    m = {
      node: node, serial: serial, gateMetres: 0.7, history: [], record: null, thresholds: null, dirty: false,
      moving: energyChart(node.querySelector(".moving-chart"), T.movingEnergy, "rgba(31,95,191,0.75)"),
      motionless: energyChart(node.querySelector(".motionless-chart"), T.motionlessEnergy, "rgba(26,127,55,0.7)"),
      range: rangeChart(node.querySelector(".range-chart")),
    };
    modules.set(serial, m);
    return m;
  }

  function setLink(m, link) {
    m.node.dataset.link = link;
    m.node.querySelector(".link").textContent = T[link] || link;
  }

  function render() {
    const now = Date.now();
    for (const m of modules.values()) {
      if (!m.dirty) continue;
      m.dirty = false;
      const r = m.record;
      if (r) {
        const state = m.node.querySelector(".state");
        state.textContent = T[r.state] || r.state;
        state.dataset.state = r.state;
        const range = m.node.querySelector(".range");
        range.textContent = r.range_m.toFixed(2) + " m";
        range.dataset.range = String(r.range_m);
        m.moving.data.datasets[0].data = r.moving;
        m.motionless.data.datasets[0].data = r.motionless;
      }
      if (m.thresholds) {
        m.moving.data.datasets[1].data = m.thresholds.moving;
        m.motionless.data.datasets[1].data = m.thresholds.motionless;
      }
      while (m.history.length && m.history[0].t < now - HISTORY_MS) m.history.shift();
      m.range.data.datasets[0].data = m.history.map((p) => ({ x: (p.t - now) / 1000, y: p.range }));
      m.moving.update("none");
      m.motionless.update("none");
      m.range.update("none");
    }
  }
  let frameAsked = false;
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(() => { frameAsked = false; render(); });
  }
  // The history moves left even when no record comes.
  setInterval(() => { for (const m of modules.values()) m.dirty = true; askFrame(); }, 1000);

  function onMessage(text) {
    let msg;
    try { msg = JSON.parse(text); } catch (e) { return; }
    if (typeof msg.serial !== "string") return;
    const m = card(msg.serial);
    window.hxPage.messages++;
    if (msg.thresholds) {
      m.thresholds = msg.thresholds;
    } else {
      m.record = msg;
      m.history.push({ t: msg.t, range: msg.range_m });
    }
    m.dirty = true;
    askFrame();
  }

  let backoff = 500;
  function connect() {
    const ws = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + withToken("/live"));
    ws.onopen = () => { backoff = 500; setServer("live", T.serverLive); };
    ws.onmessage = (e) => onMessage(e.data);
    ws.onclose = () => {
      if (window.hxPage.server !== "refused") setServer("away", T.serverAway);
      setTimeout(connect, backoff);
      backoff = Math.min(backoff * 2, 5000);
    };
  }

  function poll() {
    fetch(withToken("/api/modules"), { cache: "no-store" })
      .then((response) => {
        if (response.status === 401 || response.status === 403) {
          setServer("refused", T.refused);
          return null;
        }
        return response.ok ? response.json() : null;
      })
      .then((list) => {
        if (!Array.isArray(list)) return;
        if (!list.length && !main.children.length) {
          const p = document.createElement("p");
          p.className = "empty";
          p.textContent = T.noModules;
          main.appendChild(p);
        }
        for (const info of list) {
          if (!info.serial) continue;
          const m = card(info.serial);
          m.node.querySelector(".name").textContent = info.name || info.serial;
          m.node.querySelector(".version").textContent = info.version;
          m.node.querySelector(".port").textContent = info.port;
          setLink(m, info.link);
          const c = info.counters || {};
          m.node.querySelector(".counters").textContent =
            info.records + " " + T.records + (c.frames_dropped ? " · " + c.frames_dropped + " " + T.dropped : "");
          if (info.gate_m && info.gate_m !== m.gateMetres) {
            m.gateMetres = info.gate_m;
            m.moving.data.labels = gateLabels(info.gate_m);
            m.motionless.data.labels = gateLabels(info.gate_m);
            m.dirty = true;
          }
        }
        askFrame();
      })
      .catch(() => { if (window.hxPage.server !== "refused") setServer("away", T.serverAway); });
  }
  poll();
  setInterval(poll, 1000);
  connect();
})();
