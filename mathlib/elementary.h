// The calculator's own elementary functions: truncated series and
// identities, never the platform's mathematics library. Angles are degrees.
#pragma once

double exponentialfn(double n);
double lnfunction(double x);
double logarithmicfn(double x);
double powerfunction(double x, double n);

double radianfn(double x);
double sinefunction(double x);
double cosinefunction(double x);
double tangentfunction(double x);

double sineinverse(double x);
double cosineinverse(double x);
double taninverse(double x);

double sinhfunction(double x);
double coshfunction(double x);
double tanhfunction(double x);
double sinhinversefn(double x);
double coshinversefn(double x);
double tanhinversefunction(double x);

int factorial(int n);
int npr(int n, int r);
int ncr(int n, int r);
double inversefn(double x);
double modulusfn(double x, double y);
