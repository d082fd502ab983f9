// Decodes the NMEA library's printed sentences once with two npm parsers,
// nmea-simple 3.3.0 and @signalk/nmea0183-signalk 3.20.1, into the keys the
// library's reference table uses. Run once; the output is stored (README).
//
// usage: node decode.js <dump of the reference table>
//   writes sentences.txt (id, sentence) and decoded.txt (id, parser, values)
"use strict";
const fs = require("fs");
const path = require("path");
const { parseNmeaSentence } = require("nmea-simple");
const SignalK = require("@signalk/nmea0183-signalk");

const KINDS = ["_gga", "_gll4", "_vtg", "_zda", "_rmc", "_hdt"];
const KNOT = 1852 / 3600; // m/s
const degrees = (radians) => (radians * 180) / Math.PI;

function timeOf(iso) {
  const d = new Date(iso);
  const pad = (n, w) => String(n).padStart(w, "0");
  return `${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}:${pad(d.getUTCSeconds(), 2)}.${pad(d.getUTCMilliseconds() * 1000, 6)}`;
}
function dateOf(iso) {
  return new Date(iso).toISOString().slice(0, 10);
}

function simple(sentence) {
  const p = parseNmeaSentence(sentence);
  if (!p.chxOk) throw new Error("checksum");
  const v = {};
  switch (p.sentenceId) {
    case "GGA":
      Object.assign(v, { latitude: p.latitude, longitude: p.longitude, timestamp: timeOf(p.time),
        num_sats: p.satellitesInView, altitude: p.altitudeMeters, geo_sep: p.geoidalSeperation });
      break;
    case "GLL":
      Object.assign(v, { latitude: p.latitude, longitude: p.longitude, timestamp: timeOf(p.time),
        status: p.status === "valid" ? "A" : "V" });
      break;
    case "VTG":
      Object.assign(v, { true_track: p.trackTrue, spd_over_grnd_kts: p.speedKnots, spd_over_grnd_kmph: p.speedKmph });
      break;
    case "ZDA": {
      const d = new Date(p.datetime);
      Object.assign(v, { timestamp: timeOf(p.datetime), day: d.getUTCDate(), month: d.getUTCMonth() + 1,
        year: d.getUTCFullYear(), zone_hours: p.localZoneHours, zone_minutes: p.localZoneMinutes });
      break;
    }
    case "RMC":
      Object.assign(v, { latitude: p.latitude, longitude: p.longitude, timestamp: timeOf(p.datetime),
        datestamp: dateOf(p.datetime), spd_over_grnd: p.speedKnots, true_course: p.trackTrue });
      if (p.variationPole) Object.assign(v, { mag_variation: p.variation, mag_var_dir: p.variationPole });
      break;
    case "HDT":
      v.heading = p.heading;
      break;
  }
  return v;
}

const signalk = new SignalK();
function signalK(sentence) {
  const delta = signalk.parse(sentence);
  const v = {};
  if (!delta) return v; // nothing to report (no values)
  for (const update of delta.updates) {
    const kind = update.source.sentence;
    for (const { path: p, value } of update.values) {
      if (value === null || value === undefined) continue;
      if (p === "navigation.position") Object.assign(v, { latitude: value.latitude, longitude: value.longitude });
      else if (p === "navigation.datetime") {
        v.timestamp = timeOf(value);
        if (kind === "ZDA") {
          const d = new Date(value);
          Object.assign(v, { day: d.getUTCDate(), month: d.getUTCMonth() + 1, year: d.getUTCFullYear() });
        } else v.datestamp = dateOf(value);
      } else if (p === "navigation.gnss.satellites") v.num_sats = value;
      else if (p === "navigation.gnss.antennaAltitude") v.altitude = value;
      else if (p === "navigation.gnss.geoidalSeparation") v.geo_sep = value;
      else if (p === "navigation.courseOverGroundTrue") v[kind === "RMC" ? "true_course" : "true_track"] = degrees(value);
      else if (p === "navigation.speedOverGround") v[kind === "RMC" ? "spd_over_grnd" : "spd_over_grnd_kts"] = value / KNOT;
      else if (p === "navigation.headingTrue") v.heading = degrees(value);
      else if (p === "navigation.magneticVariation") {
        v.mag_variation = Math.abs(degrees(value));
        v.mag_var_dir = value < 0 ? "W" : "E";
      }
    }
  }
  // The update's own timestamp is left out: for GGA and GLL it drops the
  // fraction of the second, so it is no reading of the time field.
  return v;
}

const rows = fs.readFileSync(process.argv[2], "ascii").split("\n").filter((l) => l.trim())
  .map((l) => l.split("\t")).filter(([id]) => KINDS.some((k) => id.endsWith(k)));
const sentences = [], decoded = [];
for (const [id, sentence] of rows) {
  sentences.push(`${id}\t${sentence}`);
  for (const [name, decode] of [["nmea-simple", simple], ["signalk", signalK]]) {
    let text;
    try {
      const v = decode(sentence);
      text = Object.entries(v).map(([k, x]) => `${k}=${x}`).join(";");
    } catch (e) {
      text = `error=${e.message}`;
    }
    decoded.push(`${id}\t${name}\t${text}`);
  }
}
fs.writeFileSync(path.join(__dirname, "sentences.txt"), sentences.join("\n") + "\n");
fs.writeFileSync(path.join(__dirname, "decoded.txt"), decoded.join("\n") + "\n");
