/*
 * Turns a set of mean orbital elements into a position and velocity at any number of minutes from
 * their epoch. The work is split in two: of() checks the elements and computes once everything
 * that does not depend on time, and at() evaluates those stored coefficients for one time. Within
 * at() the order is fixed: steady drift and drag, long-period terms, Kepler's equation,
 * short-period terms, then the vectors. Inside, lengths are in Earth radii, angles in radians and
 * time in minutes; km and km/s appear at the very end. Failure is an empty optional.
 */
#include "dsp/sgp4.h"

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

// WGS-72, the constants the elements are fitted with.
constexpr double MU = 398600.8;            // km³/s²
constexpr double EARTH_RADIUS = 6378.135;  // km
constexpr double J2 = 0.001082616;
constexpr double J3 = -0.00000253881;
constexpr double J4 = -0.00000165597;
constexpr double J3OJ2 = J3 / J2;
constexpr double TWO_PI = 2 * std::numbers::pi;
constexpr double X2O3 = 2.0 / 3.0;

// sqrt(mu / R³) in Earth radii per minute: the model's unit of mean motion.
double xke() {
    // The root is about 806.8 s, so this gives about 0.0743669. With it, a mean motion n in
    // radians a minute has the semi-major axis (ke / n)^(2/3) in Earth radii.
    return 60.0 / std::sqrt(EARTH_RADIUS * EARTH_RADIUS * EARTH_RADIUS / MU);
}

}  // namespace

std::optional<Sgp4> Sgp4::of(const OrbitElements& e) {
    // Tested before any arithmetic: an eccentricity of 1 would make omeosq, a divisor below, 0,
    // and a mean motion of 0 would divide ke.
    if (e.eccentricity < 0 || e.eccentricity >= 1 || e.meanMotion <= 0) {
        return std::nullopt;
    }
    Sgp4 s;
    s.elements_ = e;
    const double ke = xke();
    const double noKozai = e.meanMotion * TWO_PI / 1440.0;  // radians a minute
    const double ecco = e.eccentricity;
    const double eccsq = ecco * ecco;
    const double omeosq = 1 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(e.inclination);
    const double cosio2 = cosio * cosio;
    // The mean motion and semi-major axis without Kozai's J2 term.
    const double ak = std::pow(ke / noKozai, X2O3);
    const double d1 = 0.75 * J2 * (3 * cosio2 - 1) / (rteosq * omeosq);
    // The correction depends on the axis and the axis on the corrected motion, so it is found in
    // two passes rather than by iterating: del from ak, a better axis adel by series, then del
    // again from adel.
    double del = d1 / (ak * ak);
    const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
    del = d1 / (adel * adel);
    const double no = noKozai / (1 + del);
    s.meanMotion_ = no;
    // The period is taken from the corrected motion, not from the element as given. At 6.5
    // revolutions a day it is near 221.5 minutes and passes.
    if (TWO_PI / no >= 225) {
        return std::nullopt;  // deep space
    }
    const double ao = std::pow(ke / no, X2O3);
    const double sinio = std::sin(e.inclination);
    const double po = ao * omeosq;
    const double con42 = 1 - 5 * cosio2;
    // This comes to 3 cos² i − 1: 2 for an equatorial orbit, −1 for a polar one.
    s.con41_ = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    const double rp = ao * (1 - ecco);
    s.simple_ = rp < 220 / EARTH_RADIUS + 1;

    // The atmosphere's density below 156 km, and the drag terms.
    double sfour = 78 / EARTH_RADIUS + 1;
    double qzms24 = std::pow((120 - 78) / EARTH_RADIUS, 4);
    const double perige = (rp - 1) * EARTH_RADIUS;
    // sfour is in km until the last line of this block, and qzms24 must be taken from it before
    // that conversion. A perigee of 130 km gives sfour = 52 and a difference of 68 km. The pieces
    // meet: 20 at 98 km, and the default 78 at 156 km.
    if (perige < 156) {
        sfour = perige < 98 ? 20 : perige - 78;
        qzms24 = std::pow((120 - sfour) / EARTH_RADIUS, 4);
        sfour = sfour / EARTH_RADIUS + 1;
    }
    const double pinvsq = 1 / posq;
    const double tsi = 1 / (ao - sfour);
    s.eta_ = ao * ecco * tsi;
    const double etasq = s.eta_ * s.eta_;
    const double eeta = ecco * s.eta_;
    // The absolute value keeps the 3.5 power below real when eta_ exceeds 1, which happens if the
    // perigee lies under sfour.
    const double psisq = std::abs(1 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * no *
                       (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                        0.375 * J2 * tsi / psisq * s.con41_ * (8 + 3 * etasq * (8 + etasq)));
    // bstar reaches nodecf_, t2cof_ and the d and t coefficients through cc1_, so a bstar of 0
    // leaves tempa at 1 in at() and the orbit does not shrink.
    s.cc1_ = e.bstar * cc2;
    double cc3 = 0;
    // Divides by the eccentricity, so a nearly circular orbit keeps 0 here, and xmcof_ likewise
    // keeps its 0 below.
    if (ecco > 1.0e-4) {
        cc3 = -2 * coef * tsi * J3OJ2 * no * sinio / ecco;
    }
    s.x1mth2_ = 1 - cosio2;
    s.cc4_ = 2 * no * coef1 * ao * omeosq *
             (s.eta_ * (2 + 0.5 * etasq) + ecco * (0.5 + 2 * etasq) -
              J2 * tsi / (ao * psisq) *
                  (-3 * s.con41_ * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                   0.75 * s.x1mth2_ * (2 * etasq - eeta * (1 + etasq)) * std::cos(2 * e.perigee)));
    s.cc5_ = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);

    // The secular rates from J2 and J4.
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * J2 * pinvsq * no;
    const double temp2 = 0.5 * temp1 * J2 * pinvsq;
    const double temp3 = -0.46875 * J4 * pinvsq * pinvsq * no;
    // mdot_ already contains the mean motion itself, so at() adds only the drag part, templ,
    // separately.
    s.mdot_ = no + 0.5 * temp1 * rteosq * s.con41_ +
              0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
    s.argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
                 temp3 * (3 - 36 * cosio2 + 49 * cosio4);
    // Every term of the node's rate carries cos i, so the plane of an exactly polar orbit does not
    // turn.
    const double xhdot1 = -temp1 * cosio;
    s.nodedot_ = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * cosio;
    s.omgcof_ = e.bstar * cc3 * std::cos(e.perigee);
    if (ecco > 1.0e-4) {
        s.xmcof_ = -X2O3 * coef * e.bstar / eeta;
    }
    s.nodecf_ = 3.5 * omeosq * xhdot1 * s.cc1_;
    s.t2cof_ = 1.5 * s.cc1_;
    // The long-period terms, which divide by 1 + cos i: kept finite at i = 180°.
    const double onePlus = std::abs(cosio + 1) > 1.5e-12 ? 1 + cosio : 1.5e-12;
    s.xlcof_ = -0.25 * J3OJ2 * sinio * (3 + 5 * cosio) / onePlus;
    s.aycof_ = -0.5 * J3OJ2 * sinio;
    // delmo_ and sinmao_ are the epoch values of expressions at() recomputes; subtracting them
    // there makes those drag corrections 0 at t = 0.
    s.delmo_ = std::pow(1 + s.eta_ * std::cos(e.meanAnomaly), 3);
    s.sinmao_ = std::sin(e.meanAnomaly);
    s.x7thm1_ = 7 * cosio2 - 1;
    if (!s.simple_) {
        const double cc1sq = s.cc1_ * s.cc1_;
        s.d2_ = 4 * ao * tsi * cc1sq;
        const double temp = s.d2_ * tsi * s.cc1_ / 3;
        s.d3_ = (17 * ao + sfour) * temp;
        s.d4_ = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * s.cc1_;
        s.t3cof_ = s.d2_ + 2 * cc1sq;
        s.t4cof_ = 0.25 * (3 * s.d3_ + s.cc1_ * (12 * s.d2_ + 10 * cc1sq));
        s.t5cof_ = 0.2 * (3 * s.d4_ + 12 * s.cc1_ * s.d3_ + 6 * s.d2_ * s.d2_ +
                          15 * cc1sq * (2 * s.d2_ + cc1sq));
    }
    return s;
}

std::optional<StateVector> Sgp4::at(double t) const {
    const OrbitElements& e = elements_;
    const double ke = xke();
    // Secular gravity and drag.
    const double xmdf = e.meanAnomaly + mdot_ * t;
    const double argpdf = e.perigee + argpdot_ * t;
    const double nodedf = e.node + nodedot_ * t;
    double argpm = argpdf;
    double mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + nodecf_ * t2;
    double tempa = 1 - cc1_ * t;
    double tempe = e.bstar * cc4_ * t;
    double templ = t2cof_ * t2;
    if (!simple_) {
        const double delomg = omgcof_ * t;
        const double delmtemp = 1 + eta_ * std::cos(xmdf);
        const double delm = xmcof_ * (delmtemp * delmtemp * delmtemp - delmo_);
        const double temp = delomg + delm;
        // What is added to the mean anomaly is taken from the perigee, so their sum does not
        // change: 1.0 and 2.0 with temp = 0.01 become 1.01 and 1.99.
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
        tempe = tempe + e.bstar * cc5_ * (std::sin(mm) - sinmao_);
        templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
    }
    // Drag acts on the axis through tempa squared, and nm follows from the new axis, so the two
    // stay consistent.
    const double am = std::pow(ke / meanMotion_, X2O3) * tempa * tempa;
    const double nm = ke / std::pow(am, 1.5);
    double em = e.eccentricity - tempe;
    if (em >= 1 || em < -0.001) {
        return std::nullopt;
    }
    // Drag may carry the eccentricity slightly below 0: −0.0005 is raised to this floor, while
    // −0.002 has already returned nothing.
    em = std::max(em, 1.0e-6);
    mm = mm + meanMotion_ * templ;
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, TWO_PI);
    argpm = std::fmod(argpm, TWO_PI);
    xlm = std::fmod(xlm, TWO_PI);
    // The anomaly is rebuilt from the reduced angles, so the three still add up to xlm, give or
    // take whole turns.
    mm = std::fmod(xlm - argpm - nodem, TWO_PI);
    const double sinip = std::sin(e.inclination);
    const double cosip = std::cos(e.inclination);

    // Long-period periodics.
    const double axnl = em * std::cos(argpm);
    double temp = 1 / (am * (1 - em * em));
    const double aynl = em * std::sin(argpm) + temp * aycof_;
    const double xl = mm + argpm + nodem + temp * xlcof_ * axnl;

    // Kepler's equation, its steps capped as the model does.
    const double u = std::fmod(xl - nodem, TWO_PI);
    double eo1 = u;
    double tem5 = 9999.9;
    double sineo1 = 0;
    double coseo1 = 0;
    // Newton's method on the eccentric anomaly plus the perigee's angle. The large starting tem5
    // forces a first pass, and ten passes are the limit. The sine and cosine kept are those from
    // before the last step, which on convergence is under 1e-12.
    for (int k = 1; std::abs(tem5) >= 1.0e-12 && k <= 10; ++k) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        if (std::abs(tem5) >= 0.95) {
            tem5 = tem5 > 0 ? 0.95 : -0.95;
        }
        eo1 += tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1 - el2);
    // The J3 term in aynl can push el2 past 1, so this must come before the square roots of pl and
    // 1 − el2.
    if (pl < 0) {
        return std::nullopt;
    }
    const double rl = am * (1 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1 - el2);
    temp = esine / (1 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1 - 2 * sinu * sinu;
    temp = 1 / pl;
    const double temp1 = 0.5 * J2 * temp;
    const double temp2 = temp1 * temp;
    const double mrt = rl * (1 - 1.5 * temp2 * betal * con41_) + 0.5 * temp1 * x1mth2_ * cos2u;
    // sin2u and cos2u were taken from the uncorrected angle, and all the short-period corrections
    // use those same values.
    su = su - 0.25 * temp2 * x7thm1_ * sin2u;
    const double xnode = nodem + 1.5 * temp2 * cosip * sin2u;
    const double xinc = e.inclination + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2_ * sin2u / ke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2_ * cos2u + 1.5 * con41_) / ke;
    if (mrt < 1) {
        return std::nullopt;  // below the Earth's surface: decayed
    }

    // Orientation vectors, then position and velocity.
    const double sinsu = std::sin(su);
    const double cossu = std::cos(su);
    const double snod = std::sin(xnode);
    const double cnod = std::cos(xnode);
    const double sini = std::sin(xinc);
    const double cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    // u points from the Earth's centre to the satellite; v is at right angles to it in the orbit's
    // plane, along the motion. With su and xnode both 0, u is (1, 0, 0) and v is (0, cos i, sin
    // i).
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;
    // Speeds so far are in units of the circular speed at one Earth radius, about 7.905 km/s,
    // which is this factor.
    const double kmPerSecond = EARTH_RADIUS * ke / 60;
    StateVector state;
    state.position[0] = mrt * ux * EARTH_RADIUS;
    state.position[1] = mrt * uy * EARTH_RADIUS;
    state.position[2] = mrt * uz * EARTH_RADIUS;
    state.velocity[0] = (mvt * ux + rvdot * vx) * kmPerSecond;
    state.velocity[1] = (mvt * uy + rvdot * vy) * kmPerSecond;
    state.velocity[2] = (mvt * uz + rvdot * vz) * kmPerSecond;
    return state;
}

}  // namespace dsp
