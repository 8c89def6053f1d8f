// "Vectors": sum, difference, scalar and vector product of two vectors with
// float components, and the modulus and direction angles of one.
#include "algebra/algebra.h"

#include "common/console.h"
#include "common/single.h"
#include "mathlib/elementary.h"

namespace {

// Xi+Yj+Zk and an end of line; a negative component follows its "+".
void componentForm(float x, float y, float z)
{
    console::number(x);
    console::text("i+");
    console::number(y);
    console::text("j+");
    console::number(z);
    console::text("k");
    console::endline();
}

void twoVectors(int choice)
{
    float v1x = 0, v1y = 0, v1z = 0, v2x = 0, v2y = 0, v2z = 0;
    console::ask("Give vx,vy,vz of first vector", v1x, v1y, v1z);
    console::ask("Give vx,vy,vz of second vector", v2x, v2y, v2z);

    // Every result is formed in double from the float components, then
    // rounded to float.
    double ax = v1x, ay = v1y, az = v1z, bx = v2x, by = v2y, bz = v2z;
    switch (choice) {
    case 1:
        componentForm(toSingle(ax + bx), toSingle(ay + by), toSingle(az + bz));
        break;
    case 2:
        componentForm(toSingle(ax - bx), toSingle(ay - by), toSingle(az - bz));
        break;
    case 3:
        console::number(toSingle(ax * bx + ay * by + az * bz));
        console::endline();
        break;
    default:
        componentForm(toSingle(ay * bz - by * az), toSingle(az * bx - bz * ax),
                      toSingle(ax * by - bx * ay));
        break;
    }
}

void oneVector(int choice)
{
    float vx = 0, vy = 0, vz = 0;
    console::ask("Give vx,vy,vz of the vector", vx, vy, vz);
    double x = vx, y = vy, z = vz;
    double L = powerfunction(x * x + y * y + z * z, 0.5);
    if (choice == 5) {
        console::number(L);
        console::endline();
        return;
    }
    // The zero vector gives 0/0 and three not-a-number angles.
    double A = cosineinverse(x / L);
    double B = cosineinverse(y / L);
    double C = cosineinverse(z / L);
    console::number(A);
    console::text(" ");
    console::number(B);
    console::text(" ");
    console::number(C);
}

} // namespace

void vectorfn()
{
    int choice = console::ask<int>("1.Addition 2.subtraction 3.scalar product 4.vector product 5.modulus 6.angles");
    if (choice >= 1 && choice <= 4)
        twoVectors(choice);
    else if (choice == 5 || choice == 6)
        oneVector(choice);
    else
        console::text("wrong input");
}
