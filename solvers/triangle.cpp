// "Triangle Prop": ten properties of the triangle P1 P2 P3.
#include "solvers/solvers.h"

#include "common/console.h"
#include "common/single.h"
#include "mathlib/elementary.h"

namespace {

void writeValues(float p)
{
    console::number(p);
}

void writeValues(float p, float q)
{
    console::number(p);
    console::text(" ");
    console::number(q);
}

void writeValues(float p, float q, float r)
{
    writeValues(p, q);
    console::text(" ");
    console::number(r);
}

} // namespace

// Reads the three vertices afresh into the parameters (a failed read keeps
// the value passed) and the choice, then computes every property before
// the choice is looked at, so text that the tangent writes for a right
// angle always precedes the chosen values.
//
// Every derived quantity is a float; each formula is evaluated in double
// from the coordinates and the stored floats it names.
void trianglefn(double x1, double y1, double x2, double y2, double x3, double y3)
{
    console::ask("Enter the coordinates of the first point", x1, y1);
    console::ask("Enter the coordinates of the second point", x2, y2);
    console::ask("Enter the coordinates of the third point", x3, y3);
    int choice = console::ask<int>("Give command"
                                   "   1.sides 2.centroid 3.incentre 4.orthocentre 5.circumcentre 6.area "
                                   "7.inradius 8.circumradius 9.lengths of medians 10.angles");

    // Side lengths, each opposite the vertex of the same letter.
    float a = toSingle(powerfunction((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2), 0.5));
    float b = toSingle(powerfunction((x1 - x3) * (x1 - x3) + (y1 - y3) * (y1 - y3), 0.5));
    float c = toSingle(powerfunction((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2), 0.5));
    const double da = a;
    const double db = b;
    const double dc = c;

    float g1 = toSingle((x1 + x2 + x3) / 3);
    float g2 = toSingle((y1 + y2 + y3) / 3);

    float i1 = toSingle((da * x1 + db * x2 + dc * x3) / (da + db + dc));
    float i2 = toSingle((da * y1 + db * y2 + dc * y3) / (da + db + dc));

    float s = toSingle((da + db + dc) / 2);
    const double ds = s;
    float k = toSingle(powerfunction((ds - da) * (ds - db) * (ds - dc) * ds, 0.5));
    const double dk = k;
    float R = toSingle(da * db * dc / (4 * dk));

    float A = toSingle(cosineinverse((db * db + dc * dc - da * da) / (2 * db * dc)));
    float B = toSingle(cosineinverse((da * da + dc * dc - db * db) / (2 * da * dc)));
    float C = toSingle(cosineinverse((db * db + da * da - dc * dc) / (2 * db * da)));

    float t1 = toSingle(tangentfunction(A));
    float t2 = toSingle(tangentfunction(B));
    float t3 = toSingle(tangentfunction(C));

    // Orthocentre: a right-angled vertex, each later test overriding an
    // earlier one; otherwise the tangent-weighted mean (a not-a-number
    // angle equals nothing, so it lands here).
    float o1 = 0;
    float o2 = 0;
    if (A == 90) {
        o1 = toSingle(x1);
        o2 = toSingle(y1);
    }
    if (B == 90) {
        o1 = toSingle(x2);
        o2 = toSingle(y2);
    }
    if (C == 90) {
        o1 = toSingle(x3);
        o2 = toSingle(y3);
    }
    if (A != 90 && B != 90 && C != 90) {
        const double dt1 = t1;
        const double dt2 = t2;
        const double dt3 = t3;
        o1 = toSingle((dt1 * x1 + dt2 * x2 + dt3 * x3) / (dt1 + dt2 + dt3));
        o2 = toSingle((dt1 * y1 + dt2 * y2 + dt3 * y3) / (dt1 + dt2 + dt3));
    }

    float r = toSingle(dk / ds);

    // Circumcentre from the Euler line: (3 * centroid - orthocentre) / 2.
    float s1 = toSingle((3 * static_cast<double>(g1) - o1) / 2);
    float s2 = toSingle((3 * static_cast<double>(g2) - o2) / 2);

    float m1 = toSingle(powerfunction(db * db / 2 + dc * dc / 2 - da * da / 4, 0.5));
    float m2 = toSingle(powerfunction(da * da / 2 + dc * dc / 2 - db * db / 4, 0.5));
    float m3 = toSingle(powerfunction(db * db / 2 + da * da / 2 - dc * dc / 4, 0.5));

    switch (choice) {
    case 1: writeValues(a, b, c); break;
    case 2: writeValues(g1, g2); break;
    case 3: writeValues(i1, i2); break;
    case 4: writeValues(o1, o2); break;
    case 5: writeValues(s1, s2); break;
    case 6: writeValues(k); break;
    case 7: writeValues(r); break;
    case 8: writeValues(R); break;
    case 9: writeValues(m1, m2, m3); break;
    case 10: writeValues(A, B, C); break;
    default: console::text("error"); break;
    }
}

// The keypad's own six coordinates, handed over widened to double; the
// dialog reads them afresh, so they only stand in after a failed read.
void triangleDialog()
{
    // Floats, but only ever 0: as doubles they would give the same output.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    trianglefn(x1, y1, x2, y2, x3, y3);
}
