// Bench configuration: defaults and the INI reader.
#include "sim/bench.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

// Builds the bench description, either from defaults or by reading an INI file over a description
// the caller passes in. The reader trims each line, remembers the current section and routes keys
// by it, using the parsers and the signal setter to check numbers and shapes before they are
// stored. Carriers are created when a key needs them. The first bad line stops the reading, and
// what earlier lines set stays in the description.
BenchSpec DefaultBench() {
    BenchSpec b;
    CarrierSpec c;
    ModuleSpec &m = c.modules[0];
    m.type = 45;
    b.carriers.push_back(c);
    return b;
}

namespace {

std::string Trim(const std::string &s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(a, e - a + 1);
}

// The whole string has to be a number: empty text, trailing characters and values out of the range
// of double are refused, and out then keeps its value.
bool ParseDouble(const std::string &v, double &out) {
    char *end = nullptr;
    errno = 0;
    double d = std::strtod(v.c_str(), &end);
    if (end == v.c_str() || *end != '\0' || errno == ERANGE) return false;
    out = d;
    return true;
}

bool ParseInt(const std::string &v, long long &out) {
    char *end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the radix: 0x10 is 16, 010 is 8 and 10 is ten.
    long long n = std::strtoll(v.c_str(), &end, 0);
    if (end == v.c_str() || *end != '\0' || errno == ERANGE) return false;
    out = n;
    return true;
}

bool ParseShape(const std::string &v, Shape &s) {
    static const std::pair<const char *, Shape> names[] = {{"sine", Shape::Sine},   {"square", Shape::Square},
                                                           {"pulse", Shape::Pulse}, {"triangle", Shape::Triangle},
                                                           {"noise", Shape::Noise}, {"dc", Shape::Dc}};
    for (auto &n : names)
        if (v == n.first) {
            s = n.second;
            return true;
        }
    return false;
}

bool SetSignal(SignalSpec &s, const std::string &field, const std::string &v) {
    if (field == "shape") return ParseShape(v, s.shape);
    double d;
    if (!ParseDouble(v, d)) return false;
    if (field == "amplitude") s.amplitude = d;
    else if (field == "frequency") {
        // Written as a negated comparison so that NaN, which strtod accepts, is refused too.
        if (!(d > 0)) return false;
        s.frequency = d;
    } else if (field == "dc") s.dc = d;
    else if (field == "duty") {
        if (!(d > 0 && d < 1)) return false;
        s.duty = d;
    } else return false;
    return true;
}

// Grows the list up to the index, so naming carrier 3 on a one-carrier bench also adds carrier 2,
// as SIM1::1::INSTR with empty positions. The reference is good only until the list grows again.
CarrierSpec &CarrierAt(BenchSpec &b, size_t index) {
    while (b.carriers.size() <= index) {
        CarrierSpec c;
        c.resource = "SIM" + std::to_string(b.carriers.size()) + "::1::INSTR";
        b.carriers.push_back(c);
    }
    return b.carriers[index];
}

}  // namespace

bool LoadBench(const std::string &path, BenchSpec &b, std::string *error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::string section, line;
    int lineNo = 0;
    auto fail = [&](const std::string &what) {
        if (error) *error = path + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            if (t.back() != ']') return fail("bad section");
            section = Trim(t.substr(1, t.size() - 2));
            continue;
        }
        size_t eq = t.find('=');
        if (eq == std::string::npos) return fail("expected key=value");
        std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        size_t sc = value.find(" ;");
        if (sc != std::string::npos) value = Trim(value.substr(0, sc));
        long long n = 0;
        double d = 0;
        if (section == "bench") {
            if (key == "seed" && ParseInt(value, n)) b.seed = (uint64_t)n;
            else if (key == "visa_missing" && ParseInt(value, n)) b.visaMissing = n != 0;
            else if (key == "fail") {
                std::stringstream ss(value);
                std::string call, use, status;
                std::getline(ss, call, ',');
                std::getline(ss, use, ',');
                std::getline(ss, status, ',');
                long long u = 0, st = 0;
                if (!ParseInt(Trim(use), u) || u < 1) return fail("bad fail use");
                FaultSpec f;
                f.call = Trim(call);
                f.use = (int)u;
                if (!Trim(status).empty()) {
                    if (!ParseInt(Trim(status), st)) return fail("bad fail status");
                    f.status = (int32_t)(uint32_t)st;
                }
                b.faults.push_back(f);
            } else return fail("unknown key " + key);
        } else if (section.rfind("carrier ", 0) == 0) {
            if (!ParseInt(Trim(section.substr(8)), n) || n < 1 || n > 16) return fail("bad carrier number");
            CarrierSpec &c = CarrierAt(b, (size_t)n - 1);
            long long t2 = 0;
            if (key == "resource") c.resource = value;
            else if (key == "description") c.description = value;
            else if (key.rfind("position", 0) == 0 && key.size() == 9 && key[8] >= '1' && key[8] <= '4' &&
                     (value.empty() || ParseInt(value, t2)))
                c.modules[key[8] - '1'].type = (uint16_t)t2;
            else return fail("unknown key " + key);
        } else if (section.rfind("module ", 0) == 0) {
            std::string id = Trim(section.substr(7));
            size_t dot = id.find('.');
            long long ci = 0, pi = 0;
            if (dot == std::string::npos || !ParseInt(id.substr(0, dot), ci) || !ParseInt(id.substr(dot + 1), pi) ||
                ci < 1 || ci > 16 || pi < 1 || pi > 4)
                return fail("bad module section");
            ModuleSpec &m = CarrierAt(b, (size_t)ci - 1).modules[pi - 1];
            if (key == "errors" && ParseDouble(value, d) && d >= 0) m.errors = d;
            else if (key == "calibration_file") m.calibrationFile = value;
            else if (key == "image_copy" && ParseInt(value, n)) m.imageCopy = n != 0;
            else if (key == "read_end" && ParseInt(value, n)) m.readEnd = n;
            else if (key == "ready_latency" && ParseDouble(value, d) && d >= 0) m.readyLatency = d;
            else if (key.rfind("cable", 0) == 0 && key.size() == 6 && key[5] >= '1' && key[5] <= '4' &&
                     ParseInt(value, n))
                m.cable[key[5] - '1'] = n != 0;
            else if (key == "generator_fault" && ParseInt(value, n)) m.generatorFault = n != 0;
            else if (key.rfind("note.", 0) == 0) m.notes[key.substr(5)] = value;
            else if (key.rfind("input1.", 0) == 0) {
                if (!SetSignal(m.input[0], key.substr(7), value)) return fail("bad " + key);
            } else if (key.rfind("input2.", 0) == 0) {
                if (!SetSignal(m.input[1], key.substr(7), value)) return fail("bad " + key);
            } else if (key.rfind("start.", 0) == 0) {
                if (!SetSignal(m.start, key.substr(6), value)) return fail("bad " + key);
            } else return fail("unknown or bad key " + key);
        } else {
            return fail("unknown section " + section);
        }
    }
    return true;
}

}  // namespace sim
